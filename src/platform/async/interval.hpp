#pragma once

#include <chrono>

#include <boost/asio/steady_timer.hpp>

#include "platform/async/awaitable.hpp"

namespace kestrel::async {

// A periodic tick on a fixed grid: the first tick is at once, then one every `period` after the
// start. A tick that comes late does not shift the grid; the ticks missed meanwhile follow at
// once, one per call, until it has caught up.
class Interval {
 public:
  Interval(executor ex, std::chrono::steady_clock::duration period);

  awaitable<void> tick();

 private:
  boost::asio::steady_timer timer_;
  std::chrono::steady_clock::duration period_;
  std::chrono::steady_clock::time_point next_;
};

// Sleeps on the calling coroutine's executor.
awaitable<void> sleep_for(std::chrono::steady_clock::duration duration);

}  // namespace kestrel::async
