#pragma once

#include <chrono>

#include "platform/async/awaitable.hpp"
#include "platform/async/tick.hpp"
#include "platform/async/ticker.hpp"

namespace kestrel::async {

// A periodic tick on a fixed grid: the first tick is at once, then one every `period` after the
// start. A tick that comes late does not shift the grid (`next_tick`).
class Interval {
 public:
  Interval(executor ex, std::chrono::steady_clock::duration period, MissedTicks missed = MissedTicks::Burst);

  awaitable<void> tick();
  // The same, but a cancelled wait returns false instead of throwing.
  awaitable<bool> tick_unless_cancelled();

 private:
  Deadline deadline_;
  std::chrono::steady_clock::duration period_;
  std::chrono::steady_clock::time_point next_;
  MissedTicks missed_;

  void advance();
};

// Sleeps on the calling coroutine's executor.
awaitable<void> sleep_for(std::chrono::steady_clock::duration duration);

}  // namespace kestrel::async
