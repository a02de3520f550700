#pragma once

#include <atomic>
#include <memory>

#include "platform/async/awaitable.hpp"

namespace kestrel::main {

// A detached task that can be asked whether it has ended. It is started and ends as every
// detached task does (`async::spawn_detached`: a cancelled wait is a quiet end, any other escape
// ends the program) and counts as finished either way. Dropping the handle leaves the task
// running; nothing cancels it through here.
class TaskHandle {
 public:
  static TaskHandle spawn(async::executor executor, async::awaitable<void> task);

  // The handle of no task, which counts as finished.
  TaskHandle() : finished_(std::make_shared<std::atomic<bool>>(true)) {}

  bool finished() const { return finished_->load(); }

 private:
  explicit TaskHandle(std::shared_ptr<std::atomic<bool>> finished) : finished_(std::move(finished)) {}
  std::shared_ptr<std::atomic<bool>> finished_;
};

}  // namespace kestrel::main
