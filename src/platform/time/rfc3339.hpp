#pragma once

// RFC 3339 date-times: parsing with their offset, the current UTC time as text, and the wall
// clock hours and minutes in a timestamp's own offset (g++ 12 has neither std::chrono::parse
// nor time zones).

#include <chrono>
#include <string>
#include <string_view>

#include "platform/error/result.hpp"

namespace kestrel::time {

using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;

struct DateTime {
  Instant utc;                  // the instant the text names
  std::chrono::minutes offset;  // the text's own offset from UTC

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// "2024-05-01T12:30:00.123+02:00", "...Z". The separator may also be "t" or a blank, the zone
// "z"; fractions beyond nanoseconds are cut. A leap second (":60") counts as the last
// nanosecond of its minute.
Result<DateTime> parse_rfc3339(std::string_view text);

// "2024-05-01T12:30:00.123+00:00": the fraction has as many digits as showing the instant
// exactly needs among none, 3, 6 and 9; the zero offset is written numerically.
std::string format_rfc3339_utc(Instant instant);

// The current UTC time in the form of format_rfc3339_utc.
std::string now_rfc3339();

// "HH:MM" of the wall clock in the timestamp's own offset.
std::string hour_minute(const DateTime& t);

}  // namespace kestrel::time
