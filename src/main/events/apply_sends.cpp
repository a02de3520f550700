#include <chrono>

#include "app/message_removal.hpp"
#include "main/events/apply_steps.hpp"

namespace kestrel::main {
namespace {

types::Message confirmed(types::Message message) {
  message.pending = false;
  message.failed = false;
  return message;
}

void mark_failed(types::Message& message) {
  message.pending = false;
  message.failed = true;
}

}  // namespace

FollowUp apply(app::App& app, AppEvent::MessageSent event) {
  if (app.sending > 0) --app.sending;
  if (!event.result) {
    if (auto* stored = stored_messages(app, event.channel_id)) {
      if (auto* local = find_unsent_copy(*stored, event.nonce)) mark_failed(*local);
    }
    app.status = failure_notice("send", event.result.error());
    return {};
  }
  types::Message sent = confirmed(std::move(*event.result));
  app.remember_user(sent.author);
  const bool auto_delete = app.settings.opsec_auto_delete;
  app::OpsecEntry entry{sent.channel_id, sent.id, std::chrono::system_clock::now()};

  // The Gateway's copy may have come first and already replaced the local copy; either way
  // one copy remains.
  // The direct message was ordered by the copy's nonce until now.
  for (types::Channel& dm : app.dm_channels) {
    if (dm.id == event.channel_id && dm.last_message_id == event.nonce) dm.last_message_id = sent.id;
  }
  types::MessageList& list = app.messages_by_channel[event.channel_id];
  if (auto* local = find_unsent_copy(list, event.nonce)) {
    confirm_unsent_copy(app, *local, std::move(sent));
  } else if (!find_message(list, sent.id)) {
    list.push_back(std::move(sent));
  }
  if (auto_delete) app.opsec_queue.push_back(std::move(entry));
  return {};
}

FollowUp apply(app::App& app, AppEvent::MessageEdited event) {
  auto* stored = stored_messages(app, event.channel_id);
  types::Message* message = stored ? find_message(*stored, event.message_id) : nullptr;
  if (!message) return {};
  if (event.result) {
    *message = confirmed(std::move(*event.result));
  } else {
    mark_failed(*message);
    app.status = failure_notice("edit", event.result.error());
  }
  return {};
}

FollowUp apply(app::App& app, AppEvent::MessageDeleted event) {
  // The message left the list when the deletion began; a refusal means it is still there.
  if (event.result) {
    app::forget_deleted(app, event.message_id);
    app.status = "message deleted";
  } else {
    app::put_back_deleted(app, event.message_id);
    app.status = failure_notice("delete", event.result.error());
  }
  return {};
}

}  // namespace kestrel::main
