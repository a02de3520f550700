#include <chrono>

#include "app/ended_auto_deletes.hpp"
#include "main/events/apply_steps.hpp"

// What becomes of the local copy of an own send once the service's message is known.
namespace kestrel::main {

void confirm_unsent_copy(app::App& app, types::MessageList& list, types::Message& local, types::Message message) {
  settle_unsent_copy(app, local, message);
  if (app.selected_message == local.id) app.selected_message = message.id;
  // A delete asked for while the copy was sending deletes the sent message once confirmed.
  if (app.pending_delete && app.pending_delete->message_id == local.id) app.pending_delete->message_id = message.id;
  local = std::move(message);
  // Others' messages may have come while it was sending, with ids after the one it got.
  app::refile(list, local);
}

void settle_unsent_copy(app::App& app, const types::Message& local, const types::Message& posted) {
  const bool answered = local.failed || app.awaiting_echo.contains(local.id);
  if (answered) queue_auto_delete(app, posted);
  stop_awaiting_echo(app, local.id);
}

void queue_auto_delete(app::App& app, const types::Message& sent) {
  app::reopen_auto_deletes(app, sent.channel_id);
  if (app.settings.opsec_auto_delete)
    app.opsec_queue.push_back({sent.channel_id, sent.id, std::chrono::system_clock::now()});
}

void stop_awaiting_echo(app::App& app, std::string_view nonce) {
  const auto waiting = app.awaiting_echo.find(nonce);
  if (waiting == app.awaiting_echo.end()) return;
  app.awaiting_echo.erase(waiting);
  if (const auto held = app.holding_line.find(nonce); held != app.holding_line.end()) app.holding_line.erase(held);
  if (app.sending > 0) --app.sending;
}

}  // namespace kestrel::main
