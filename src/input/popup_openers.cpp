/*
 * Opens the popups that several keys and commands share: each fills its App field with fresh state
 * and raises it on the popup stack, and the forum one also returns the request for its threads.
 * reply_to_of builds the short record that a reply or a delete question keeps of a message.
 */
#include "input/popup_openers.hpp"

#include <utility>

#include "platform/text/utf8.hpp"
#include "app/popup_stack.hpp"

namespace kestrel::input {

namespace {
// The preview keeps at most this many characters counted as scalars, not bytes.
constexpr std::size_t preview_chars = 60;
}  // namespace

void open_help(app::App& app) {
  app.help_open = true;
  app::raise_popup(app, app::Popup::Help);
}

void open_join_modal(app::App& app) {
  app.join_modal = app::JoinModal{};
  app::raise_popup(app, app::Popup::Join);
}

void open_user_picker(app::App& app, std::optional<std::string> target_group) {
  app.user_picker = app::UserPicker{};
  app.user_picker->target_group = std::move(target_group);
  app::raise_popup(app, app::Popup::UserPicker);
}

void open_call_popup(app::App& app, const types::Channel& channel, bool dm_call) {
  app::VoiceModal modal;
  modal.channel_id = channel.id;
  modal.title = channel.display_name();
  // A direct-message call keeps no server id.
  if (!dm_call) modal.guild_id = channel.guild_id;
  modal.dm_call = dm_call;
  app.voice_modal = std::move(modal);
  app::raise_popup(app, app::Popup::Call);
}

app::Action open_forum_popup(app::App& app, const types::Channel& channel) {
  app::ForumModal forum;
  forum.channel_id = channel.id;
  forum.name = channel.display_name();
  // The popup starts as loading; the returned ListForumThreads asks for its threads.
  forum.loading = true;
  app.forum_modal = std::move(forum);
  app::raise_popup(app, app::Popup::Forum);
  return app::Action::ListForumThreads{channel.id};
}

app::ReplyTo reply_to_of(const types::Message& message) {
  // The cut offset comes from the scalar count, so 60 characters of multi-byte text may span more
  // than 60 bytes.
  return {message.channel_id, message.id, message.author.display_name(),
          message.content.substr(0, text::byte_offset_of_scalar(message.content, preview_chars))};
}

}  // namespace kestrel::input
