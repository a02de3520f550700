/*
 * Parses RFC 3339 date-times with std::chrono and writes instants back in that form. parse_rfc3339
 * reads each field at a fixed offset through digits_at and char_at, in order: date, time, an
 * optional fraction, then the offset. It fails with a message naming the first part that does not
 * fit. The UTC instant is the local time minus the offset. The formatters split an instant into
 * its day and time of day with floor<days> and hh_mm_ss.
 */
#include "platform/time/rfc3339.hpp"

#include <optional>

#include <fmt/format.h>

namespace kestrel::time {
namespace {

using namespace std::chrono;

// Reads exactly `digits` decimal digits at `pos`.
std::optional<int> digits_at(std::string_view text, std::size_t pos, std::size_t digits) {
  // A text too short for the field fails here instead of being read past its end. Signs and spaces
  // are refused too, so " 1" in a two-digit field fails.
  if (pos + digits > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = pos; i < pos + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool char_at(std::string_view text, std::size_t pos, std::string_view allowed) {
  // This is also false past the end, so a missing separator fails the same way a wrong one does.
  return pos < text.size() && allowed.find(text[pos]) != std::string_view::npos;
}

Error invalid(std::string_view why) { return Error(fmt::format("invalid RFC 3339 time: {}", why)); }

}  // namespace

Result<DateTime> parse_rfc3339(std::string_view text) {
  const auto year = digits_at(text, 0, 4);
  const auto month = digits_at(text, 5, 2);
  const auto day = digits_at(text, 8, 2);
  if (!year || !month || !day || !char_at(text, 4, "-") || !char_at(text, 7, "-")) {
    return invalid("bad date");
  }
  const year_month_day date{std::chrono::year{*year}, std::chrono::month(*month),
                            std::chrono::day(*day)};
  // year_month_day can be built from month 13 or February 30; ok() refuses them, so 2023-02-29
  // fails while 2024-02-29 passes.
  if (!date.ok()) return invalid("no such date");
  if (!char_at(text, 10, "Tt ")) return invalid("no time");
  const auto hour = digits_at(text, 11, 2);
  const auto minute = digits_at(text, 14, 2);
  const auto second = digits_at(text, 17, 2);
  if (!hour || !minute || !second || !char_at(text, 13, ":") || !char_at(text, 16, ":")) {
    return invalid("bad time");
  }
  // A second of 60 passes for a leap second and is handled below.
  if (*hour > 23 || *minute > 59 || *second > 60) return invalid("time out of range");

  std::size_t pos = 19;
  nanoseconds fraction{0};
  if (char_at(text, pos, ".")) {
    const std::size_t start = ++pos;
    std::int64_t nanos = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
      // Only the first nine digits are kept. Later digits are read past and dropped, so
      // ".1234567891" gives 123456789 ns.
      if (pos - start < 9) nanos = nanos * 10 + (text[pos] - '0');
    }
    if (pos == start) return invalid("empty fraction");
    // Fewer than nine digits are scaled up to nanoseconds: ".5" gives 500000000 ns.
    for (std::size_t n = pos - start; n < 9; ++n) nanos *= 10;
    fraction = nanoseconds(nanos);
  }

  minutes offset{0};
  if (char_at(text, pos, "Zz")) {
    ++pos;
  } else if (char_at(text, pos, "+-")) {
    const bool negative = text[pos] == '-';
    const auto off_hour = digits_at(text, pos + 1, 2);
    const auto off_minute = digits_at(text, pos + 4, 2);
    if (!off_hour || !off_minute || !char_at(text, pos + 3, ":") || *off_hour > 23 ||
        *off_minute > 59) {
      return invalid("bad offset");
    }
    // "-05:30" gives -330 minutes.
    offset = minutes((*off_hour) * 60 + *off_minute);
    if (negative) offset = -offset;
    // Skips the sign, two digits, the colon and two more digits.
    pos += 6;
  } else {
    return invalid("no offset");
  }
  if (pos != text.size()) return invalid("trailing characters");

  // An instant counts nanoseconds in 64 bits, about 292 years either side of 1970: dates
  // beyond (with a day to spare for the time and offset) are refused, not wrapped round.
  constexpr auto last_day = duration_cast<days>(Instant::duration::max()) - days(2);
  if (abs(sys_days(date).time_since_epoch()) > last_day) return invalid("year out of range");
  // Any fraction written with ":60" is replaced, so "12:30:60.5" becomes 12:30:59.999999999.
  if (*second == 60) fraction = seconds(1) - nanoseconds(1);  // the leap second's minute
  const auto local = sys_days(date) + hours(*hour) + minutes(*minute) +
                     seconds(*second == 60 ? 59 : *second) + fraction;
  // The text names local wall time, so subtracting the offset gives UTC: 12:30+02:00 is 10:30 UTC.
  return DateTime{local - offset, offset};
}

std::string format_rfc3339_utc(Instant instant) {
  // floor rounds down, so an instant before 1970 falls in its own day rather than the day after.
  const auto day = floor<days>(instant);
  const year_month_day date{day};
  const hh_mm_ss clock{instant - day};
  std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", int(date.year()),
                                 unsigned(date.month()), unsigned(date.day()),
                                 clock.hours().count(), clock.minutes().count(),
                                 clock.seconds().count());
  const auto nanos = clock.subseconds().count();
  // nanos is below one second, so this only asks whether there is any fraction at all. For 0.12 s,
  // nanos is 120000000, which divides by 1000000 and is written ".120".
  if (nanos % 1'000'000'000 != 0) {
    if (nanos % 1'000'000 == 0) {
      fmt::format_to(std::back_inserter(text), ".{:03}", nanos / 1'000'000);
    } else if (nanos % 1'000 == 0) {
      fmt::format_to(std::back_inserter(text), ".{:06}", nanos / 1'000);
    } else {
      fmt::format_to(std::back_inserter(text), ".{:09}", nanos);
    }
  }
  // The zero offset is always written as "+00:00", never "Z".
  return text + "+00:00";
}

std::string now_rfc3339() {
  // The system clock's tick is converted to nanoseconds to match Instant.
  return format_rfc3339_utc(time_point_cast<nanoseconds>(system_clock::now()));
}

std::string hour_minute(const DateTime& t) {
  const auto local = t.utc + t.offset;
  // Adding the offset before taking the day gives the wall clock in the text's own zone: 22:30 UTC
  // with +02:00 shows "00:30".
  const hh_mm_ss clock{local - floor<days>(local)};
  return fmt::format("{:02}:{:02}", clock.hours().count(), clock.minutes().count());
}

}  // namespace kestrel::time
