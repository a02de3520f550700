#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kestrel::async {

// Threads that say when they end, so that their owner can join them within a grace: the one rule
// for ending threads whose work may block. Those that end in time are joined; one still inside
// its work past the grace (a read stuck in the file system, a device that hangs) is detached and
// left to it, so whatever that work holds must outlive it, which only the end of the process
// guarantees. Not thread-safe: one owner starts and joins.
class ThreadGroup {
 public:
  // The wait of `join_within` that has no end.
  static constexpr std::chrono::milliseconds forever = std::chrono::milliseconds::max();

  ThreadGroup();
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;
  // Waits for every thread, however long its work takes.
  ~ThreadGroup() { join_within(forever); }

  // Runs `work` on a new thread of the group. Throws std::system_error, as std::thread does, when
  // the system gives no thread; `work` is then not run.
  void start(std::function<void()> work);
  // Joins the threads that have ended by now, so a group that keeps starting does not grow.
  void join_ended();
  // Waits up to `grace` for every thread to end, joins those that did and detaches the rest.
  // True when all were joined.
  bool join_within(std::chrono::milliseconds grace);

 private:
  struct Ends;  // which threads have ended; shared with the threads themselves
  struct Run {
    std::thread thread;
    std::size_t index;
  };

  // Joins the held runs that have ended; with `let_go_of_the_rest`, detaches the others. True
  // when none was still running.
  bool settle(bool let_go_of_the_rest);

  std::shared_ptr<Ends> ends_;
  std::vector<Run> runs_;  // started and not yet joined or detached
  std::size_t started_ = 0;
};

}  // namespace kestrel::async
