#include "platform/async/thread_group.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

#include "platform/async/signal_stack.hpp"

namespace kestrel::async {

// Kept by index, thread by thread: a thread the group let go of still marks its end later, and
// that end must not count for a thread the group still holds.
struct ThreadGroup::Ends {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::size_t> ended;    // held runs that have ended and are not yet joined
  std::set<std::size_t> let_go;   // detached runs still inside their work

  void mark(std::size_t index) {
    {
      std::lock_guard lock(mutex);
      if (let_go.erase(index) > 0) return;  // no one waits for it any more
      ended.insert(index);
    }
    changed.notify_all();
  }
};

ThreadGroup::ThreadGroup() : ends_(std::make_shared<Ends>()) {}

void ThreadGroup::start(std::function<void()> work) {
  const std::size_t index = started_;
  std::thread thread = start_thread([work = std::move(work), ends = ends_, index] {
    work();
    ends->mark(index);
  });
  ++started_;
  runs_.push_back(Run{std::move(thread), index});
}

bool ThreadGroup::settle(bool let_go_of_the_rest) {
  std::vector<Run> ended;
  std::vector<Run> running;
  {
    std::lock_guard lock(ends_->mutex);
    for (Run& run : runs_) {
      if (ends_->ended.erase(run.index) > 0) ended.push_back(std::move(run));
      else running.push_back(std::move(run));
    }
    runs_.clear();
    if (let_go_of_the_rest) {
      for (Run& run : running) {
        ends_->let_go.insert(run.index);
        run.thread.detach();  // still inside its work
      }
    }
  }
  for (Run& run : ended) run.thread.join();  // each has marked its end: it is only returning
  const bool none_left = running.empty();
  if (!let_go_of_the_rest) runs_ = std::move(running);
  return none_left;
}

void ThreadGroup::join_ended() { settle(false); }

bool ThreadGroup::join_within(std::chrono::milliseconds grace) {
  {
    std::unique_lock lock(ends_->mutex);
    const auto every_held_run_ended = [&] {
      return std::all_of(runs_.begin(), runs_.end(), [&](const Run& run) { return ends_->ended.contains(run.index); });
    };
    if (grace == forever) ends_->changed.wait(lock, every_held_run_ended);
    else ends_->changed.wait_for(lock, grace, every_held_run_ended);
  }
  return settle(true);
}

}  // namespace kestrel::async
