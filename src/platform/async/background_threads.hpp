#pragma once

#include <chrono>
#include <functional>
#include <mutex>

#include "platform/async/thread_group.hpp"

namespace kestrel::async {

// Threads for one-off blocking work (starting a program, opening a device), each ending when
// its work does. Ending the owner waits up to `grace` for the work still running and joins every
// thread that ended; one still inside its work past that is left to it (a device that hangs must
// not hang the process's end), which only the end of the process then takes. Safe to start from
// any thread.
class BackgroundThreads {
 public:
  explicit BackgroundThreads(std::chrono::milliseconds grace) : grace_(grace) {}
  BackgroundThreads(const BackgroundThreads&) = delete;
  BackgroundThreads& operator=(const BackgroundThreads&) = delete;
  ~BackgroundThreads();

  // Runs `work` on a thread of its own; false, `work` not run, when the system gives no thread.
  // The threads ended by now are joined here, so the list does not grow.
  bool start(std::function<void()> work);

 private:
  std::chrono::milliseconds grace_;
  std::mutex mutex_;
  ThreadGroup threads_;
};

}  // namespace kestrel::async
