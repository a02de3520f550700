#pragma once

#include <chrono>
#include <cstdint>

namespace kestrel::async {

// The longest beat a Ticker is given: far beyond any period a server really asks for, yet the
// steady clock (nanoseconds in 64 bits) can still add it to now twice over, so the timer's next
// deadline never overflows.
inline constexpr std::chrono::milliseconds longest_beat = std::chrono::hours(24 * 365 * 100);

// The shortest heartbeat a server may ask for. Real servers ask for tens of seconds; a hostile
// or broken one asking for 1 ms would otherwise get a thousand frames a second.
inline constexpr std::chrono::milliseconds shortest_beat{250};

// A period asked for in milliseconds (a heartbeat interval), as a Ticker can run it: at least
// `shortest` (tests beat faster; never under 1 ms), at most `longest_beat`.
constexpr std::chrono::milliseconds beat_period(std::uint64_t ms, std::chrono::milliseconds shortest = shortest_beat) {
  const auto floor = static_cast<std::uint64_t>(shortest.count() < 1 ? 1 : shortest.count());
  if (ms < floor) ms = floor;
  if (ms >= static_cast<std::uint64_t>(longest_beat.count())) return longest_beat;
  return std::chrono::milliseconds(static_cast<std::int64_t>(ms));
}

}  // namespace kestrel::async
