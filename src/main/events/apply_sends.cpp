#include <algorithm>
#include <string>

#include "app/ended_auto_deletes.hpp"
#include "app/form_state.hpp"
#include "app/held_line.hpp"
#include "app/message_record.hpp"
#include "app/stored_channels.hpp"
#include "main/events/apply_steps.hpp"

namespace kestrel::main {
FollowUp apply(app::App& app, AppEvent::MessageSent event) {
  if (!event.result && (event.posted_unread || event.answer_lost)) {
    // Posted, or most likely so, but what the service made of it is unknown: sending it again
    // would post it twice. The echo, which carries the nonce, or a page settles the copy.
    app::send_answer_lost(app, event.channel_id, event.nonce);
    // Until then, a lost answer holds the channel's later sends back (the send task keeps its
    // place), unless the echo has come already.
    auto* stored = app::stored_messages(app, event.channel_id);
    const auto* local = stored ? app::find_unsent_copy(*stored, event.nonce) : nullptr;
    if (event.answer_lost && local && local->pending) {
      app.holding_line.insert(event.nonce);
      app.status = app::held_line_notice(event.result.error(), echo_wait);
    }
    return {};
  }
  if (!event.result) {
    app::send_failed(app, event.channel_id, event.nonce, event.result.error());
    app.status = app::failure_notice_in(app, "send", event.channel_id, event.result.error());
    return {};
  }
  app.remember_user(event.result->author);
  // The direct message was ordered by the copy's nonce until now.
  types::Channel* dm = app::find_channel(app.dm_channels, event.channel_id);
  if (dm && dm->last_message_id == event.nonce) dm->last_message_id = event.result->id;
  app::send_answered(app, event.channel_id, event.nonce, std::move(*event.result));
  return {};
}

FollowUp apply(app::App& app, AppEvent::SendUnconfirmed event) {
  if (app::send_echo_overdue(app, event.channel_id, event.nonce))
    app.status = app::unconfirmed_send_notice;
  return {};
}

FollowUp apply(app::App& app, AppEvent::MessageEdited event) {
  // The popup that asked; another opened since, on this message or another, is left alone.
  app::EditingMessage* popup = app::popup_that_asked(app.editing, event.ticket);
  if (event.result) {
    app::edit_answered(app, std::move(*event.result));
    // Saved: the popup that waited for it has done its work; gone, the status tells.
    if (!popup) {
      app.status = "edit saved";
    } else if (popup->form.busy) {
      app.editing.reset();
      app.mode = app::Mode::Normal;
    }
    return {};
  }
  if (event.answer_lost) {
    // Most likely saved: the copy says unconfirmed until the service's word, and the popup that
    // waited for it has done what it could.
    app::edit_answer_lost(app, event.channel_id, event.message_id);
    if (popup && popup->form.busy) {
      app.editing.reset();
      app.mode = app::Mode::Normal;
    }
    app.status = "edit: unconfirmed, it may have been saved";
    return {};
  }
  // Refused, even for a message no longer held (deleted meanwhile): the reason is shown, and
  // the popup still open keeps the text as typed.
  app::edit_failed(app, event.channel_id, event.message_id, event.result.error());
  app.status = app::failure_notice_in(app, "edit", event.channel_id, event.result.error());
  if (popup) app::fail_form(popup->form, app.status);
  return {};
}

FollowUp apply(app::App& app, AppEvent::MessageDeleted event) {
  // The message left the list when the deletion began; a refusal means it is still there. A
  // message already gone (another client deleted it, or an earlier try whose answer was lost
  // went through) is as deleted as one this delete removed.
  if (event.result) {
    app::service_gone(app, event.channel_id, event.message_id);
    app.delete_refusals.erase(event.message_id);
    app.status = "message deleted";
  } else {
    app::delete_refused(app, event.message_id);
    app.status = app::failure_notice_in(app, "delete", event.channel_id, event.result.error());
    app.delete_refusals.insert_or_assign(event.message_id, std::move(event.result).error());
  }
  return {};
}

FollowUp apply(app::App& app, AppEvent::AutoDeleted event) {
  using Kind = rest::DeleteOutcome::Kind;
  rest::DeleteOutcome& outcome = event.outcome;
  if (outcome.kind == Kind::Gone) {
    app::service_gone(app, event.channel_id, event.message_id);
    app.status = "message deleted";
    return {};
  }
  if (app::auto_deletes_ended(app, event.channel_id)) {
    // The channel went (or the account left it) while this attempt was under way: nothing is
    // tried again and nothing is said; the message shows where it was.
    app::delete_refused(app, event.message_id);
    app.failed_auto_deletes.erase(event.message_id);
    return {};
  }
  // Taken out of its channel for the first attempt, the message shows again, marked, until it is
  // gone: the next notice must not be the only sign that it is still on the service.
  app::delete_refused(app, event.message_id);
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
