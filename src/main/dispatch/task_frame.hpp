#pragma once

#include <string>
#include <utility>

#include "main/shared/app_event.hpp"
#include "main/shared/loop_queue.hpp"
#include "platform/async/awaitable.hpp"
#include "rest/rest.hpp"

namespace kestrel::main {

// What one background task of a session owns: a clone of the session's REST client (sharing
// its permits and rate-limit gate), its own sender of the loop queue and the session key that
// routes its one event back to the right account.
struct TaskFrame {
  rest::Rest rest;
  LoopTx loop_tx;
  std::string key;

  // The task's one report. When the main loop has ended the queue is closed and the event is
  // dropped: nobody is left to tell.
  void report(AppEvent event) const { loop_tx.send(LoopEvent::Session{key, std::move(event)}); }
};

// Where a session's one-report tasks start (the dispatched actions', the session's list fetches
// and the timed auto-delete's) and what they copy their frame from. It only borrows; every task
// gets copies.
struct TaskStarter {
  const rest::Rest& rest;
  const LoopTx& loop_tx;
  const std::string& key;
  async::executor workers;

  TaskFrame frame() const { return TaskFrame{rest.clone(), loop_tx, key}; }
  // On the workers through TaskHandle::spawn (so by the detached tasks' one rule); nobody keeps
  // the handle or waits.
  void start(async::awaitable<void> task) const;
};

}  // namespace kestrel::main
