#include <algorithm>
#include <string>

#include "app/edit_popup.hpp"
#include "app/ended_auto_deletes.hpp"
#include "app/message_record.hpp"
#include "app/stored_channels.hpp"
#include "main/events/apply_steps.hpp"

namespace kestrel::main {

FollowUp apply(app::App& app, AppEvent::MessageSent event) {
  if (!event.result && event.posted_unread) {
    // Posted, or most likely so, but what the service made of it is unknown: sending it again
    // would post it twice. The echo, which carries the nonce, or a page settles the copy.
    app::send_answer_lost(app, event.channel_id, event.nonce);
    return {};
  }
  if (!event.result) {
    app::send_failed(app, event.channel_id, event.nonce, event.result.error());
    app.status = app::failure_notice("send", event.result.error());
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
    app.status = "send: unconfirmed, it may have been posted";
  return {};
}

FollowUp apply(app::App& app, AppEvent::MessageEdited event) {
  app::EditingMessage* popup = app::edit_popup_on(app, event.channel_id, event.message_id);
  if (event.result) {
    app::edit_answered(app, std::move(*event.result));
    // Saved: the popup that waited for it has done its work.
    if (popup && popup->form.busy) {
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
  app.status = app::failure_notice("edit", event.result.error());
  if (popup) app::fail_form(popup->form, app.status);
  return {};
}

FollowUp apply(app::App& app, AppEvent::MessageDeleted event) {
  // The message left the list when the deletion began; a refusal means it is still there. A
  // message already gone (another client deleted it, or an earlier try whose answer was lost
  // went through) is as deleted as one this delete removed.
  if (event.result) {
    app::service_gone(app, event.channel_id, event.message_id);
    app.status = "message deleted";
  } else {
    app::delete_refused(app, event.message_id);
    app.status = app::failure_notice("delete", event.result.error());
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
  app.status = app::failure_notice("delete", outcome.error.value_or(Error("failed")));
  return {};
}

}  // namespace kestrel::main
