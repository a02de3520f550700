/*
 * Normal mode's key map: each key moves the focused pane's selection, switches pane or mode, opens
 * a popup, or acts on the selected message, and returns the Action the caller must carry out (a
 * load, a join, a fetch) or none. handle_normal clears the pending g first, so gg works only as
 * two g presses with no other key between them. Enter is routed by focus through enter(), and the
 * message keys act only in the messages pane with a message selected. Popups open by filling their
 * App field and then raising them on the popup stack.
 */
#include "input/modes.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "input/nav.hpp"
#include "input/popup_openers.hpp"
#include "types/channel_types.hpp"
#include "app/popup_stack.hpp"

namespace kestrel::input {
namespace {

using app::Action;
using app::Pane;

// The scroll that gg gives the messages pane; nav's clamp elsewhere allows values up to 65535.
constexpr std::uint16_t message_top_scroll = 32767;

const types::Message* selected_message(const app::App& app) { return app.selected_message_record(); }

bool current_channel_is_text(const app::App& app) {
  const types::Channel* channel = app.current_channel();
  return channel && types::is_text_capable(channel->type);
}

// The viewer over the message's image attachments; none when it has no image.
std::optional<app::ImageViewer> image_viewer_for(const types::Message& message) {
  // Urls, names and declared pictures are pushed together, so the three lists stay index-aligned.
  app::ImageViewer viewer;
  for (const types::Attachment& attachment : message.attachments) {
    if (!attachment.is_image()) continue;
    viewer.urls.push_back(attachment.url);
    viewer.names.push_back(attachment.filename);
    viewer.declared.push_back(app::declared_picture(attachment));
  }
  if (viewer.urls.empty()) return std::nullopt;
  return viewer;
}

Action open_image_viewer(app::App& app, app::ImageViewer viewer) {
  // The first url is copied before `viewer` is moved into app, since a moved-from vector cannot be
  // read.
  std::string first = viewer.urls.front();
  // image_viewer_for always fills `declared` alongside `urls`; the empty case falls back to a
  // default picture.
  const app::DeclaredPicture declared = viewer.declared.empty() ? app::DeclaredPicture{} : viewer.declared.front();
  app.image_viewer = std::move(viewer);
  app::raise_popup(app, app::Popup::ImageViewer);
  // The viewer opens on its first image, fetched for inline use.
  return Action::FetchImage{std::move(first), app::ImageUse::Inline, declared};
}

Action start_composing(app::App& app) {
  // Composing needs a text-capable channel; otherwise the mode stays as it is.
  if (!current_channel_is_text(app)) return {};
  app.mode = app::Mode::Insert;
  app.update_mention();
  return {};
}

Action enter_servers(app::App& app) {
  // Focus moves to the channels even for the direct-message row or an out-of-range row; only a
  // real server may need its channel list.
  app.focus = Pane::Channels;
  if (app.selected_guild == 0 || app.selected_guild > app.guilds.size()) return {};
  const std::string& id = app.guilds[app.selected_guild - 1].id;
  // No second request is made while the list is loaded or one is already on its way.
  if (app.loaded_guilds.contains(id) || app.loading_guild_channels.contains(id)) return {};
  return Action::LoadGuildChannels{id};
}

Action enter_channels(app::App& app) {
  const types::Channel* channel = app.current_channel();
  if (!channel) return {};
  // A text channel takes focus to its messages at the bottom; it is marked read when its messages
  // are held or loading, else they are loaded.
  if (types::is_text_capable(channel->type)) {
    std::string id = channel->id;
    app.focus = Pane::Messages;
    app.message_scroll = 0;
    if (app.loaded_channels.contains(id) || app.loading_messages.contains(id)) return Action::MarkRead{std::move(id)};
    return Action::LoadMessages{std::move(id)};
  }
  if (types::is_voice_like(channel->type)) {
    // The join action is built before the popup opens, and both treat the channel as a server
    // channel (dm_call false).
    Action join = Action::JoinVoice{channel->id, channel->guild_id, false};
    open_call_popup(app, *channel, false);
    return join;
  }
  if (types::is_forum_like(channel->type)) return open_forum_popup(app, *channel);
  return {};
}

Action view_images(app::App& app) {
  const types::Message* message = selected_message(app);
  if (!message) return {};
  std::optional<app::ImageViewer> viewer = image_viewer_for(*message);
  if (!viewer) return {};
  return open_image_viewer(app, std::move(*viewer));
}

// Enter on a message with images opens the viewer; otherwise, or with no message selected, it
// starts composing.
Action enter_messages(app::App& app) {
  if (const types::Message* message = selected_message(app)) {
    if (std::optional<app::ImageViewer> viewer = image_viewer_for(*message))
      return open_image_viewer(app, std::move(*viewer));
  }
  return start_composing(app);
}

Action enter_members(app::App& app) {
  // The member list is copied once, so the bounds check and the lookup see the same list.
  const std::vector<types::User> members = app.visible_members();
  if (app.selected_member >= members.size()) return {};
  return Action::OpenProfile{members[app.selected_member].id};
}

Action enter(app::App& app) {
  switch (app.focus) {
    case Pane::Servers: return enter_servers(app);
    case Pane::Channels: return enter_channels(app);
    case Pane::Messages: return enter_messages(app);
    case Pane::Members: return enter_members(app);
  }
  return {};
}

// Esc drops a pending reply first; only without one does it clear the message selection and return
// to the bottom.
void escape(app::App& app) {
  if (app.reply_to) {
    app.reply_to.reset();
  } else if (app.focus == Pane::Messages && app.selected_message) {
    app.selected_message.reset();
    app.message_scroll = 0;
  }
}

void go_to_top(app::App& app) {
  switch (app.focus) {
    // Row 0 is the direct-message list; unlike a step, going to the top asks for no load.
    case Pane::Servers: app.selected_guild = 0; app.selected_channel = 0; return;
    case Pane::Channels: app.selected_channel = 0; return;
    case Pane::Messages: app.message_scroll = message_top_scroll; return;
    case Pane::Members: app.selected_member = 0; app.member_scroll = 0; return;
  }
}

// Tab cycles through all four panes and wraps, while h and l stop at the ends.
Pane next_pane(Pane pane) {
  switch (pane) {
    case Pane::Servers: return Pane::Channels;
    case Pane::Channels: return Pane::Messages;
    case Pane::Messages: return Pane::Members;
    case Pane::Members: return Pane::Servers;
  }
  return Pane::Servers;
}

// Steps one enumerator back by its integer value; the Servers check keeps it from going below the
// first pane.
Pane pane_left(Pane pane) { return pane == Pane::Servers ? pane : static_cast<Pane>(static_cast<int>(pane) - 1); }
Pane pane_right(Pane pane) { return pane == Pane::Members ? pane : next_pane(pane); }

void ask_to_leave_or_close(app::App& app) {
  // D on a server row asks to leave that server; on a direct-message row in the channels pane it
  // asks to close the conversation.
  if (app.focus == Pane::Servers && app.selected_guild > 0 && app.selected_guild <= app.guilds.size()) {
    const types::Guild& guild = app.guilds[app.selected_guild - 1];
    app.leave_confirm = app::LeaveConfirm{guild.id, guild.name};
    app::raise_popup(app, app::Popup::LeaveQuestion);
  } else if (app.focus == Pane::Channels && app.selected_guild == 0) {
    if (const types::Channel* channel = app.current_channel()) {
      app.close_confirm = app::CloseChannelConfirm{channel->id, channel->display_name(), types::is_group_dm(channel->type)};
      app::raise_popup(app, app::Popup::CloseQuestion);
    }
  }
}

void open_new_channel(app::App& app) {
  // Only inside a server's channel list, never the direct-message list.
  if (app.focus != Pane::Channels || app.selected_guild == 0) return;
  std::string guild_id = app.current_guild_id();
  if (guild_id.empty()) return;  // past the server list: there is no server to create it in
  app.create_channel = app::CreateChannelModal{};
  app.create_channel->guild_id = std::move(guild_id);
  app::raise_popup(app, app::Popup::CreateChannel);
}

// Keys that act on the selected message of the messages pane.
Action message_key(app::App& app, char32_t ch) {
  // Every case needs the messages pane and a selected message; otherwise the key does nothing.
  if (app.focus != Pane::Messages) return {};
  const types::Message* message = selected_message(app);
  if (!message) return {};
  switch (ch) {
    case U'r':
      // r keeps a short preview of the message and switches to insert mode to write the reply.
      app.reply_to = reply_to_of(*message);
      app.mode = app::Mode::Insert;
      return {};
    case U'd':
      // The question opens for any message: whether it can be deleted (a copy still sending
      // cannot) is decided when the answer reaches the dispatcher.
      app.pending_delete = reply_to_of(*message);
      app::raise_popup(app, app::Popup::DeleteQuestion);
      return {};
    case U'v': return view_images(app);
    case U'e': {
      // Nothing happens when no user is known or refuse_sealed_edit returns true for the message's
      // channel.
      if (!app.me || app.refuse_sealed_edit(message->channel_id)) return {};
      // An own message may be edited again while an edit of it is on its way, or failed: the
      // last edit asked for is the one shown until the service's word. A copy not yet sent has
      // no id the service knows.
      if (message->author.id == app.me->id && !message->is_unsent()) {
        // The edit starts from the message's current content.
        app.editing = app::EditingMessage{message->channel_id, message->id, message->content};
        app::raise_popup(app, app::Popup::Edit);
        app.mode = app::Mode::Insert;
      } else {
        app.status = "can't edit — not your message or still pending";
      }
      return {};
    }
  }
  return {};
}

Action char_key(app::App& app, char32_t ch, bool g_was_pending) {
  switch (ch) {
    case U'k': return nav(app, -1);
    case U'j': return nav(app, +1);
    case U'G': return nav_end(app);
    case U'g':
      // A first g only arms the next key; a second g right after it goes to the top.
      if (g_was_pending) go_to_top(app);
      else app.pending_g = true;
      return {};
    case U'h': app.focus = pane_left(app.focus); return {};
    case U'l': app.focus = pane_right(app.focus); return {};
    case U':':
      app.mode = app::Mode::Command;
      // Command mode always starts with an empty command line.
      app.command_line.clear();
      return {};
    case U'?': open_help(app); return {};
    case U'/': app.open_finder(); return {};
    case U'J': open_join_modal(app); return {};
    case U'D': ask_to_leave_or_close(app); return {};
    case U'+': open_new_channel(app); return {};
    // a and i do the same here.
    case U'a':
    case U'i': return start_composing(app);
    // These four go through message_key, which checks focus and selection.
    case U'r':
    case U'd':
    case U'e':
    case U'v': return message_key(app, ch);
  }
  return {};
}

}  // namespace

Action handle_normal(app::App& app, term::KeyCode code, char32_t ch) {
  // pending_g is cleared on every key, so any other key between two g presses cancels gg.
  const bool g_was_pending = std::exchange(app.pending_g, false);
  using term::KeyCode;
  switch (code) {
    case KeyCode::Up: return nav(app, -1);
    case KeyCode::Down: return nav(app, +1);
    // Page keys move ten rows; in the members pane a step this large, past paging_step of 4, also
    // moves the scroll.
    case KeyCode::PageUp: return nav(app, -10);
    case KeyCode::PageDown: return nav(app, +10);
    case KeyCode::Tab: app.focus = next_pane(app.focus); return {};
    case KeyCode::Enter: return enter(app);
    case KeyCode::Esc: escape(app); return {};
    case KeyCode::Char: return char_key(app, ch, g_was_pending);
    default: return {};
  }
}

}  // namespace kestrel::input
