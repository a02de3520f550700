#pragma once

#include <chrono>
#include <cstdint>

namespace kestrel::async {

// The longest beat a Ticker is given: far beyond any period a server really asks for, yet the
// steady clock (nanoseconds in 64 bits) can still add it to now twice over, so the timer's next
// deadline never overflows.
inline constexpr std::chrono::milliseconds longest_beat = std::chrono::hours(24 * 365 * 100);

// A period asked for in milliseconds (a heartbeat interval), as a Ticker can run it: at least
// 1 ms, at most `longest_beat`.
constexpr std::chrono::milliseconds beat_period(std::uint64_t ms) {
  if (ms == 0) return std::chrono::milliseconds(1);
  if (ms >= static_cast<std::uint64_t>(longest_beat.count())) return longest_beat;
  return std::chrono::milliseconds(static_cast<std::int64_t>(ms));
}

}  // namespace kestrel::async
