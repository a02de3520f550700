#include <algorithm>
#include <utility>

#include "app/edit_popup.hpp"
#include "app/message_record.hpp"
#include "app/stored_channels.hpp"
#include "app/stored_messages.hpp"
#include "input/popup_openers.hpp"
#include "main/dispatch/message_arms.hpp"
#include "main/dispatch/message_tasks.hpp"
#include "main/dispatch/nonce.hpp"
#include "main/dispatch/sealing.hpp"
#include "platform/time/rfc3339.hpp"

namespace kestrel::main {
namespace {

types::Message local_copy(const types::User& me, const std::string& channel_id, const std::string& content,
                          const std::string& nonce) {
  types::Message copy;
  copy.id = nonce;
  copy.channel_id = channel_id;
  copy.author = me;
  copy.content = content;
  copy.timestamp = time::now_rfc3339();
  copy.nonce = types::Nonce::string(nonce);
  copy.pending = true;
  return copy;
}

// The copy stands at the end of the channel's messages until the service's own replaces it.
void show_local_copy(app::App& app, const std::string& channel_id, const std::string& content,
                     const std::string& nonce) {
  // The shown channel stays selected even when the direct-message list reorders, so a send
  // from elsewhere (the call popup's chat) does not move the selection.
  const auto* shown = app.current_channel();
  const std::optional<std::string> shown_id = shown ? std::optional(shown->id) : std::nullopt;

  app::send_started(app, channel_id, nonce, local_copy(*app.me, channel_id, content, nonce));
  if (types::Channel* dm = app::find_channel(app.dm_channels, channel_id)) dm->last_message_id = nonce;
  if (shown_id) app.reselect_channel(*shown_id);
  app.message_scroll = 0;
  app.selected_message.reset();
}

// A refused send leaves nothing sent, so the text goes back where it was typed (the call
// popup's chat line, or the composer with its reply target) for the user to change or retry.
void give_back_unsent(app::App& app, app::Action::SendMessage& send) {
  if (app.voice_modal && app.voice_modal->chat_focus && app.voice_modal->channel_id == send.channel_id) {
    app.voice_modal->chat_input = std::move(send.content);
    return;
  }
  app.composer = std::move(send.content);
  if (!send.reply) return;
  auto* list = app::stored_messages(app, send.reply->channel_id);
  if (const auto* replied = list ? app::find_message(*list, send.reply->message_id) : nullptr) {
    app.reply_to = input::reply_to_of(*replied);
  } else {
    app.reply_to = app::ReplyTo{std::move(send.reply->channel_id), std::move(send.reply->message_id), {}, {}};
  }
}

// The line of one channel's sends among the REST client's lines.
std::string send_line(const std::string& channel_id) { return "send " + channel_id; }

// The held sends whose copy is no longer waiting (answered, failed or gone) have left: kept only
// until the next send or delete.
void forget_answered_sends(app::App& app) {
  std::erase_if(app.held_sends, [&](const auto& held) {
    auto* list = app::stored_messages(app, held.second.channel_id);
    const types::Message* copy = list ? app::find_unsent_copy(*list, held.first) : nullptr;
    return !copy || !copy->pending || app.awaiting_echo.contains(held.first);
  });
}

// Takes back a send not gone out yet: its copy goes, as if never typed. False when it has left.
bool take_back_send(app::App& app, const std::string& nonce) {
  const auto held = app.held_sends.find(nonce);
  if (held == app.held_sends.end() || !held->second.take_back()) return false;
  app::drop_unsent(app, held->second.channel_id, nonce);
  app.held_sends.erase(held);
  if (app.sending > 0) --app.sending;
  app.status = std::string(app::taken_back_notice);
  return true;
}

}  // namespace

void load_guild_channels(app::App& app, const TaskStarter& tasks, app::Action::LoadGuildChannels load) {
  app.loading_guild_channels.insert(load.guild_id);
  tasks.start(guild_channels_task(tasks.frame(), std::move(load.guild_id)));
}

void load_messages(app::App& app, const TaskStarter& tasks, app::Action::LoadMessages load) {
  // The page on its way will show what the service holds, and the live connection what comes
  // after: asking again would only take request permits that sends and other loads need.
  if (app.loads.latest_on_its_way(load.channel_id)) return;
  app.loading_messages.insert(load.channel_id);
  const app::LoadTicket ticket = app.loads.ask_latest(load.channel_id);
  tasks.start(latest_messages_task(tasks.frame(), std::move(load.channel_id), ticket));
}

void load_older(app::App& app, const TaskStarter& tasks, app::Action::LoadOlder load) {
  // Key handling has already put the channel into loading_older.
  const app::LoadTicket ticket = app.loads.ask_older(load.channel_id, load.before_id);
  tasks.start(older_messages_task(tasks.frame(), std::move(load.channel_id), std::move(load.before_id), ticket));
}

void send_message(app::App& app, const TaskStarter& tasks, app::Action::SendMessage send) {
  auto nonce = generate_nonce();
  auto text = outgoing_text(app, send.channel_id, send.content);
  if (!text) {
    app.status = text.error().outer();
    give_back_unsent(app, send);
    return;
  }
  if (app.me) show_local_copy(app, send.channel_id, *text, nonce);
  else app::send_started(app, send.channel_id, nonce, std::nullopt);

  std::optional<rest::ReplyTarget> reply;
  if (send.reply) reply = rest::ReplyTarget{std::move(send.reply->channel_id), std::move(send.reply->message_id)};
  // The service orders a channel's messages by their arrival, for everyone: each send waits
  // for the one before it in the channel to be answered or echoed, so they arrive in the order
  // of Enter even when one is held back by a rate limit or its answer is lost. The place is
  // taken here, in that order, with the nonce its echo will carry.
  rest::Turn turn = tasks.rest.line_up(send_line(send.channel_id), nonce);
  rest::TakeBack take_back;
  forget_answered_sends(app);
  app.held_sends.insert_or_assign(nonce, app::HeldSend{send.channel_id, [take_back] { return take_back.take_back(); }});
  tasks.start(send_message_task(tasks.frame(), std::move(turn), std::move(take_back), std::move(send.channel_id),
                                std::move(*text), std::move(nonce), std::move(reply)));
}

void edit_message(app::App& app, const TaskStarter& tasks, app::Action::EditMessage edit) {
  if (app.refuse_sealed_edit(edit.channel_id)) {
    // Sealing came on while the popup was open: nothing is sent, and the popup says why.
    if (auto* popup = app::edit_popup_on(app, edit.channel_id, edit.message_id)) app::fail_form(popup->form, app.status);
    return;
  }
  app::edit_started(app, edit.channel_id, edit.message_id, edit.content);
  std::uint64_t ticket = 0;
  if (app::edit_popup_on(app, edit.channel_id, edit.message_id)) ticket = app::take_ticket(app.editing, app.popup_tickets);
  tasks.start(edit_message_task(tasks.frame(), std::move(edit.channel_id), std::move(edit.message_id),
                                std::move(edit.content), ticket));
}

void delete_message(app::App& app, const TaskStarter& tasks, app::Action::DeleteMessage del) {
  // A copy that was never sent has only the nonce for an id, which the service does not know:
  // one still waiting to go out is taken back, one on its way cannot be deleted yet, a failed one
  // is only ours to drop.
  forget_answered_sends(app);
  if (auto* list = app::stored_messages(app, del.channel_id)) {
    if (const auto* held = app::find_message(*list, del.message_id); held && held->is_unsent()) {
      if (held->pending) {
        if (take_back_send(app, del.message_id)) {
          // Its place in the line goes with it: the sends behind it need not wait for it.
          tasks.rest.settle_turn(del.message_id);
          app.selected_message.reset();
        } else {
          app.status = std::string(app::still_sending_notice);
        }
        return;
      }
      app::drop_unsent(app, del.channel_id, del.message_id);
      app.selected_message.reset();
      return;
    }
  }
  app.delete_refusals.erase(del.message_id);  // asked again: the answer to come says
  app::delete_started(app, del.channel_id, del.message_id);
  app.selected_message.reset();
  tasks.start(delete_message_task(tasks.frame(), std::move(del.channel_id), std::move(del.message_id)));
}

}  // namespace kestrel::main
