/*
 * Start and destruction share one mutex; start reaps finished threads first and turns a failed
 * thread creation into false instead of an exception.
 */
#include "platform/async/background_threads.hpp"

#include <system_error>
#include <utility>

namespace kestrel::async {

BackgroundThreads::~BackgroundThreads() {
  std::lock_guard lock(mutex_);
  threads_.join_within(grace_);
}

bool BackgroundThreads::start(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  threads_.join_ended();
  try {
    threads_.start(std::move(work));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace kestrel::async
