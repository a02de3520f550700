#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "app/ended_auto_deletes.hpp"
#include "app/form_state.hpp"
#include "app/message_removal.hpp"
#include "app/stored_channels.hpp"
#include "main/events/apply_steps.hpp"

namespace kestrel::main {
namespace {

types::Message confirmed(types::Message message) {
  message.pending = false;
  message.failed = false;
  message.failure.reset();
  message.unconfirmed = false;
  return message;
}

// The copy keeps why, so that its row can say so after the notice has given way.
void mark_failed(types::Message& message, std::optional<Error> why) {
  message.pending = false;
  message.failed = true;
  message.failure = std::move(why);
}

// The message of an own send that its Gateway echo brought: confirmed, carrying the nonce.
const types::Message* find_echo(const app::App& app, const types::MessageList& list, std::string_view nonce) {
  const auto found = std::find_if(list.begin(), list.end(), [&](const types::Message& m) {
    return !m.is_unsent() && (!app.me || app.is_me(m.author.id)) && m.nonce_str() == nonce;
  });
  return found == list.end() ? nullptr : &*found;
}

// What a person sees while a lost answer holds the channel's line: for how long, then why (the
// status row is short, and the cause is the least of it).
std::string held_line_notice(const Error& why) {
  return fmt::format("send: no answer, next waits up to {} s ({})", echo_wait.count(), why.innermost());
}

}  // namespace

FollowUp apply(app::App& app, AppEvent::MessageSent event) {
  if (!event.result && (event.posted_unread || event.answer_lost)) {
    // Posted, or perhaps posted, but what the service made of it is unknown: sending it again
    // could post it twice. The echo, which carries the nonce, settles the copy, unless it came first.
    auto* stored = app::stored_messages(app, event.channel_id);
    auto* local = stored ? app::find_unsent_copy(*stored, event.nonce) : nullptr;
    if (local && local->pending) {
      if (event.answer_lost) {
        app.holding_line.insert(event.nonce);
        app.status = held_line_notice(event.result.error());
      }
      app.awaiting_echo.insert(std::move(event.nonce));
      return {};
    }
    if (app.sending > 0) --app.sending;
    // The echo came first and took the copy's place: its message is the one posted, and goes
    // into the timed auto-delete as a confirmed send's would.
    const types::Message* echoed = stored ? find_echo(app, *stored, event.nonce) : nullptr;
    if (echoed) queue_auto_delete(app, *echoed);
    return {};
  }
  if (app.sending > 0) --app.sending;
  if (!event.result) {
    if (auto* stored = app::stored_messages(app, event.channel_id)) {
      if (auto* local = app::find_unsent_copy(*stored, event.nonce)) mark_failed(*local, event.result.error());
    }
    app.status = app::failure_notice_in(app, "send", event.channel_id, event.result.error());
    return {};
  }
  types::Message sent = confirmed(std::move(*event.result));
  app.remember_user(sent.author);
  queue_auto_delete(app, sent);

  // The Gateway's copy may have come first and already replaced the local copy; either way
  // one copy remains.
  // The direct message was ordered by the copy's nonce until now.
  types::Channel* dm = app::find_channel(app.dm_channels, event.channel_id);
  if (dm && dm->last_message_id == event.nonce) dm->last_message_id = sent.id;
  types::MessageList& list = app.messages_by_channel[event.channel_id];
  if (auto* local = app::find_unsent_copy(list, event.nonce)) {
    confirm_unsent_copy(app, list, *local, std::move(sent));
  } else if (!app::find_message(list, sent.id)) {
    app::file_message(list, std::move(sent));
  }
  return {};
}

FollowUp apply(app::App& app, AppEvent::SendUnconfirmed event) {
  if (!app.awaiting_echo.contains(event.nonce)) return {};  // settled meanwhile
  stop_awaiting_echo(app, event.nonce);
  auto* stored = app::stored_messages(app, event.channel_id);
  if (auto* local = stored ? app::find_unsent_copy(*stored, event.nonce) : nullptr) {
    mark_failed(*local, std::nullopt);  // nothing failed that could be told: the row says unconfirmed
    local->unconfirmed = true;
  }
  app.status = "send: unconfirmed, it may have been posted";
  return {};
}

FollowUp apply(app::App& app, AppEvent::MessageEdited event) {
  if (event.result) app.loads.record_edit(*event.result);
  auto* stored = app::stored_messages(app, event.channel_id);
  types::Message* message = stored ? app::find_message(*stored, event.message_id) : nullptr;
  // The popup that asked; another opened since, on this message or another, is left alone.
  app::EditingMessage* popup = app::popup_that_asked(app.editing, event.ticket);
  if (event.result) {
    if (message) *message = confirmed(std::move(*event.result));
    // Saved: the popup that waited for it has done its work; gone, the status tells.
    if (!popup) {
      app.status = "edit saved";
    } else if (popup->form.busy) {
      app.editing.reset();
      app.mode = app::Mode::Normal;
    }
    return {};
  }
  // Refused, even for a message no longer held (deleted meanwhile): the reason is shown, and
  // the popup still open keeps the text as typed.
  if (message) mark_failed(*message, event.result.error());
  app.status = app::failure_notice_in(app, "edit", event.channel_id, event.result.error());
  if (popup) app::fail_form(popup->form, app.status);
  return {};
}

FollowUp apply(app::App& app, AppEvent::MessageDeleted event) {
  // The message left the list when the deletion began; a refusal means it is still there.
  if (event.result) {
    app::forget_deleted(app, event.channel_id, event.message_id);
    app.delete_refusals.erase(event.message_id);
    app.status = "message deleted";
  } else {
    app::put_back_deleted(app, event.message_id);
    app.status = app::failure_notice_in(app, "delete", event.channel_id, event.result.error());
    app.delete_refusals.insert_or_assign(event.message_id, std::move(event.result).error());
  }
  return {};
}

FollowUp apply(app::App& app, AppEvent::AutoDeleted event) {
  using Kind = rest::DeleteOutcome::Kind;
  rest::DeleteOutcome& outcome = event.outcome;
  if (outcome.kind == Kind::Gone) {
    app::forget_deleted(app, event.channel_id, event.message_id);
    app.status = "message deleted";
    return {};
  }
  if (app::auto_deletes_ended(app, event.channel_id)) {
    // The channel went (or the account left it) while this attempt was under way: nothing is
    // tried again and nothing is said; the message shows where it was.
    app::put_back_deleted(app, event.message_id);
    app.failed_auto_deletes.erase(event.message_id);
    return {};
  }
  // Taken out of its channel for the first attempt, the message shows again, marked, until it is
  // gone: the next notice must not be the only sign that it is still on the service.
  app::put_back_deleted(app, event.message_id);
  app::FailedAutoDelete& failed = app.failed_auto_deletes[event.message_id];
  failed.channel_id = std::move(event.channel_id);
  failed.trying = false;
  if (outcome.kind == Kind::Passing) {
    ++failed.failures;
    failed.retry_at = event.at + app::auto_delete_retry_wait(failed.failures);
  } else {
    failed.refused = std::move(outcome.reason);
  }
  app.status = app::failure_notice_in(app, "delete", failed.channel_id, outcome.error.value_or(Error("failed")));
  return {};
}

}  // namespace kestrel::main
