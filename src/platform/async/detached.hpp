#pragma once

#include <exception>
#include <functional>
#include <memory>

#include "platform/async/awaitable.hpp"

namespace boost::asio {
class cancellation_signal;
}

namespace kestrel::async {

// The completion of a task nobody awaits, and the one rule for how such a task may end. Such
// tasks report failures as values and stop by having their wait cancelled, which Asio delivers
// as an `operation_aborted` exception; that one is the task's normal end. Any other exception is
// a fault and is rethrown, so it ends the program through the thread that ran the task instead
// of vanishing.
void rethrow_unless_cancelled(std::exception_ptr fault);

// Starts `task` on `ex` with nobody awaiting it, completing with `rethrow_unless_cancelled`.
// Every detached start goes through here (or `spawn_cancellable`), so every one ends by that
// rule and no fault of one is lost.
void spawn_detached(const executor& ex, awaitable<void> task);
// The same, with `on_end` run once the task has ended, however it ended, before a fault is
// rethrown: for an owner that asks whether its task is done.
void spawn_detached(const executor& ex, awaitable<void> task, std::function<void()> on_end);

// Cancels the task it was made for at the task's next wait; a no-op once it is done or empty.
// Called on the task's executor (a strand or the one thread running it), which is where a
// cancellation may be delivered.
class Canceller {
 public:
  Canceller() = default;
  void cancel() const;

 private:
  friend Canceller spawn_cancellable(const executor& ex, awaitable<void> task);
  explicit Canceller(std::shared_ptr<boost::asio::cancellation_signal> signal) : signal_(std::move(signal)) {}
  // Shared with the task's completion handler, which keeps it alive as long as the task may
  // touch it.
  std::shared_ptr<boost::asio::cancellation_signal> signal_;
};

// `spawn_detached` with a way to cancel the task.
Canceller spawn_cancellable(const executor& ex, awaitable<void> task);

}  // namespace kestrel::async
