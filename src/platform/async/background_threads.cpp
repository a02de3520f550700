#include "platform/async/background_threads.hpp"

#include <algorithm>
#include <condition_variable>
#include <set>
#include <system_error>
#include <utility>

namespace kestrel::async {

struct BackgroundThreads::Ends {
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

BackgroundThreads::BackgroundThreads(std::chrono::milliseconds grace)
    : grace_(grace), ends_(std::make_shared<Ends>()) {}

BackgroundThreads::~BackgroundThreads() {
  std::lock_guard lock(mutex_);
  {
    std::unique_lock ends_lock(ends_->mutex);
    ends_->changed.wait_for(ends_lock, grace_, [&] { return ends_->ended.size() == runs_.size(); });
  }
  join_ended();
  for (Run& run : runs_) run.thread.detach();  // still inside its work
}

bool BackgroundThreads::start(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  join_ended();
  const std::size_t index = started_++;
  std::thread thread;
  try {
    thread = std::thread([work = std::move(work), ends = ends_, index] {
      work();
      ends->mark(index);
    });
  } catch (const std::system_error&) {
    return false;
  }
  runs_.push_back(Run{std::move(thread), index});
  return true;
}

void BackgroundThreads::join_ended() {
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

}  // namespace kestrel::async
