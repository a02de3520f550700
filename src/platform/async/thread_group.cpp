#include "platform/async/thread_group.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

namespace kestrel::async {

struct ThreadGroup::Ends {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::size_t> ended;  // indexes of runs ended and not yet joined

  void mark(std::size_t index) {
    {
      std::lock_guard lock(mutex);
      ended.insert(index);
    }
    changed.notify_all();
  }
};

ThreadGroup::ThreadGroup() : ends_(std::make_shared<Ends>()) {}

void ThreadGroup::start(std::function<void()> work) {
  const std::size_t index = started_;
  std::thread thread([work = std::move(work), ends = ends_, index] {
    work();
    ends->mark(index);
  });
  ++started_;
  runs_.push_back(Run{std::move(thread), index});
}

void ThreadGroup::join_ended() {
  std::set<std::size_t> ended;
  {
    std::lock_guard lock(ends_->mutex);
    ended.swap(ends_->ended);
  }
  const auto joined = std::remove_if(runs_.begin(), runs_.end(), [&](Run& run) {
    if (!ended.contains(run.index)) return false;
    run.thread.join();
    return true;
  });
  runs_.erase(joined, runs_.end());
}

bool ThreadGroup::join_within(std::chrono::milliseconds grace) {
  {
    std::unique_lock lock(ends_->mutex);
    // Every run still held is unjoined, so all have ended once as many have marked their end.
    const auto all_ended = [&] { return ends_->ended.size() == runs_.size(); };
    if (grace == forever) ends_->changed.wait(lock, all_ended);
    else ends_->changed.wait_for(lock, grace, all_ended);
  }
  join_ended();
  for (Run& run : runs_) run.thread.detach();  // still inside its work
  const bool joined_all = runs_.empty();
  runs_.clear();
  return joined_all;
}

}  // namespace kestrel::async
