#pragma once

#include <chrono>

namespace kestrel::async {

// One beat of a ticker, as a queue element.
struct Tick {};

// What a late tick does to the ticks it missed.
enum class MissedTicks {
  Burst,  // they follow at once, one per call, until the ticks have caught up
  Skip,   // they are dropped: the next tick is the grid's next point after now
};

// The one rule of every periodic tick (`Interval`, `Ticker` and what is built on them): the tick
// after the one due at `due` lies on the same grid, `period` apart, so a tick taken late does
// not shift the ones after it. With `Skip`, the points already past at `now` are dropped.
constexpr std::chrono::steady_clock::time_point next_tick(std::chrono::steady_clock::time_point due,
                                                          std::chrono::steady_clock::duration period,
                                                          MissedTicks missed, std::chrono::steady_clock::time_point now) {
  const auto next = due + period;
  if (missed == MissedTicks::Burst || now <= next) return next;
  return next + ((now - next) / period + 1) * period;
}

}  // namespace kestrel::async
