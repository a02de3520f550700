/*
 * Keys of the forum thread list: moving the highlight, closing, and opening a thread, which closes
 * the list, selects the thread in the channel pane, focuses messages and asks for its messages.
 */
#include "input/forum_modal.hpp"

#include "app/stored_channels.hpp"

namespace kestrel::input {
namespace {

// The thread joins its server's channel list (once), so the channel pane can show it selected.
app::Action open_thread(app::App& app) {
  // Copied, since resetting the popup below destroys the list it comes from.
  const types::Channel thread = app.forum_modal->threads[app.forum_modal->selected];
  app.forum_modal.reset();
  const std::string guild_id = app.current_guild_id();
  // DMs and an empty server id add the thread to no list.
  if (guild_id != app::dms_key && !guild_id.empty()) {
    auto& channels = app.channels_by_guild[guild_id];
    if (!app::find_channel(channels, thread.id)) channels.push_back(thread);
  }
  app.reselect_channel(thread.id);
  app.focus = app::Pane::Messages;
  return app::Action::LoadMessages{thread.id};
}

}  // namespace

app::Action handle_forum_modal(app::App& app, const term::KeyEvent& key) {
  using term::char_key, term::named_key, term::KeyCode;
  app::ForumModal& forum = *app.forum_modal;
  if (one_of(key, {named_key(KeyCode::Up), char_key(U'k')})) {
    if (forum.selected > 0) --forum.selected;
  } else if (one_of(key, {named_key(KeyCode::Down), char_key(U'j')})) {
    if (forum.selected + 1 < forum.threads.size()) ++forum.selected;
  } else if (key.code == KeyCode::Esc) {
    app.forum_modal.reset();
  } else if (key.code == KeyCode::Enter && forum.selected < forum.threads.size()) {
    return open_thread(app);
  }
  return {};
}

}  // namespace kestrel::input
