/*
 * Lookups and upkeep for stored message lists and for own sends whose service answer or echo is
 * awaited. Confirming an unsent copy runs in a fixed order: settle it while the copy still has its
 * nonce as id, move the selection and any pending delete onto the service id, then overwrite the
 * copy. Settling may queue the sent message for timed auto-delete and ends its wait, lowering the
 * count of sends under way.
 */
#include <algorithm>
#include <chrono>

#include "main/events/apply_steps.hpp"

// The lookups of stored message lists that several kinds of event share.
namespace kestrel::main {

types::Message* find_message(types::MessageList& list, std::string_view id) {
  const auto found = std::find_if(list.begin(), list.end(), [&](const types::Message& m) { return m.id == id; });
  return found == list.end() ? nullptr : &*found;
}

// The age key pairs the id with whether the message is unsent; how those order is left to
// MessageIdAge.
app::MessageIdAge age_of(const types::Message& message) { return app::MessageIdAge(message.id, message.is_unsent()); }

// Removes the oldest message, one full scan per removal, until no more than cap remain; a cap of
// zero empties the list.
void drop_oldest_past(types::MessageList& list, std::size_t cap) {
  while (list.size() > cap) {
    list.erase(std::min_element(list.begin(), list.end(),
                                [](const types::Message& a, const types::Message& b) { return age_of(a) < age_of(b); }));
  }
}

types::Message* find_unsent_copy(types::MessageList& list, std::string_view nonce) {
  const auto found = std::find_if(list.begin(), list.end(),
                                  [&](const types::Message& m) { return m.id == nonce && m.is_unsent(); });
  return found == list.end() ? nullptr : &*found;
}

void confirm_unsent_copy(app::App& app, types::Message& local, types::Message message) {
  // Must run first: it looks up local.id, which is still the nonce here.
  settle_unsent_copy(app, local, message);
  if (app.selected_message == local.id) app.selected_message = message.id;
  // A delete asked for while the copy was sending deletes the sent message once confirmed.
  if (app.pending_delete && app.pending_delete->message_id == local.id) app.pending_delete->message_id = message.id;
  local = std::move(message);
}

void settle_unsent_copy(app::App& app, const types::Message& local, const types::Message& posted) {
  // Queued for auto-delete only when the copy failed or its echo was still awaited.
  const bool answered = local.failed || app.awaiting_echo.contains(local.id);
  if (answered) queue_auto_delete(app, posted);
  stop_awaiting_echo(app, local.id);
}

void queue_auto_delete(app::App& app, const types::Message& sent) {
  // Stamped with the wall-clock time of queueing, not of the send.
  if (app.settings.opsec_auto_delete)
    app.opsec_queue.push_back({sent.channel_id, sent.id, std::chrono::system_clock::now()});
}

void stop_awaiting_echo(app::App& app, std::string_view nonce) {
  const auto waiting = app.awaiting_echo.find(nonce);
  if (waiting == app.awaiting_echo.end()) return;
  app.awaiting_echo.erase(waiting);
  // Lowered only when this nonce was awaited, and never below zero, so a second call for the same
  // nonce changes nothing.
  if (app.sending > 0) --app.sending;
}

types::MessageList* stored_messages(app::App& app, std::string_view channel_id) {
  const auto found = app.messages_by_channel.find(channel_id);
  return found == app.messages_by_channel.end() ? nullptr : &found->second;
}

}  // namespace kestrel::main
