/*
 * Tests reading and writing RFC 3339 timestamps: parse_rfc3339 yields the UTC instant, the offset
 * in minutes and, through hour_minute, the local clock time, and refuses malformed text or years
 * the instant type cannot hold. The formatter writes UTC with a +00:00 offset, and each formatted
 * case is parsed back to the same instant, so every format case is also a round trip. now_rfc3339
 * is checked by bracketing it between two clock reads.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "platform/time/rfc3339.hpp"
#include "support/data_file.hpp"

namespace kestrel::time {
namespace {

using namespace std::chrono;

// Builds an instant from UTC calendar fields without checking them; the nanoseconds default to
// zero.
Instant utc(int y, unsigned mo, unsigned d, int h, int mi, int s, std::int64_t ns = 0) {
  return sys_days(year{y} / month{mo} / day{d}) + hours(h) + minutes(mi) + seconds(s) +
         nanoseconds(ns);
}

TEST(ParseRfc3339, ReadsInstantAndOffset) {
  struct Case {
    const char* text;
    Instant instant;
    int offset_minutes;
    const char* hour_minute;
  };
  // The offset is subtracted to get UTC: 01:15:07 at +05:45 (345 minutes) is 19:30:07 the day
  // before, while hour_minute keeps the local 01:15. Fraction digits past nine are dropped, and
  // second 60 is read as the last nanosecond of second 59.
  const Case cases[] = {
      {"2024-05-01T12:30:00+00:00", utc(2024, 5, 1, 12, 30, 0), 0, "12:30"},
      {"2024-05-01T12:30:00Z", utc(2024, 5, 1, 12, 30, 0), 0, "12:30"},
      {"2024-05-01t12:30:00z", utc(2024, 5, 1, 12, 30, 0), 0, "12:30"},
      {"2024-05-01 12:30:00Z", utc(2024, 5, 1, 12, 30, 0), 0, "12:30"},
      {"2024-05-01T12:30:00.5+02:00", utc(2024, 5, 1, 10, 30, 0, 500'000'000), 120, "12:30"},
      {"2024-05-01T01:15:07.123456+05:45", utc(2024, 4, 30, 19, 30, 7, 123'456'000), 345,
       "01:15"},
      {"2024-05-01T23:59:59.1234567891-03:30", utc(2024, 5, 2, 3, 29, 59, 123'456'789), -210,
       "23:59"},
      {"2024-02-29T00:00:00-00:00", utc(2024, 2, 29, 0, 0, 0), 0, "00:00"},
      {"2016-12-31T23:59:60Z", utc(2016, 12, 31, 23, 59, 59, 999'999'999), 0, "23:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = parse_rfc3339(c.text);
    ASSERT_TRUE(t) << t.error().chain();
    EXPECT_EQ(t->utc, c.instant);
    EXPECT_EQ(t->offset, minutes(c.offset_minutes));
    EXPECT_EQ(hour_minute(*t), c.hour_minute);
  }
}

TEST(ParseRfc3339, RefusesWhatIsNotAnRfc3339DateTime) {
  const char* cases[] = {
      "",
      "2024-05-01",
      "2024-05-01T12:30",
      "2024-05-01T12:30:00",          // no offset
      "2024-05-01T12:30:00+0200",     // offset without colon
      "2024-05-01T12:30:00+24:00",
      "2024-05-01T12:30:00.+00:00",   // empty fraction
      "2024-05-01T24:00:00Z",
      "2024-05-01T12:60:00Z",
      "2024-05-01T12:30:61Z",
      "2023-02-29T00:00:00Z",         // not a leap year
      "2024-13-01T00:00:00Z",
      "2024-00-10T00:00:00Z",
      "2024-05-01T12:30:00Z ",        // trailing blank
      "2024/05/01T12:30:00Z",
      "24-05-01T12:30:00Z",
      "2024-05-01T1a:30:00Z",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_rfc3339(text));
  }
}

TEST(ParseRfc3339, YearsBeyondTheClocksRangeAreRefusedNotWrapped) {
  // An instant holds about 1678 to 2261; past that the nanosecond count once overflowed.
  const struct {
    std::string text;
    bool read;
  } cases[] = {
      {kestrel::test_files::data_text("time/data/year_6397.txt"), false},
      {"9999-12-31T23:59:59Z", false},
      {"0000-01-01T00:00:00Z", false},
      {"1677-01-01T00:00:00Z", false},
      {"1700-01-01T00:00:00Z", true},
      {"2261-12-31T23:59:59.999999999+23:59", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_rfc3339(c.text);
    // Each accepted case must stay in its calendar year: the last one, 23:59:59.999999999 at
    // +23:59, is 00:00:59.999999999 UTC on the same day of 2261.
    ASSERT_EQ(bool(parsed), c.read);
    if (!parsed) {
      EXPECT_EQ(parsed.error().chain(), "invalid RFC 3339 time: year out of range");
      continue;
    }
    // Read back through the formatter: the same calendar year, so nothing wrapped round.
    EXPECT_EQ(format_rfc3339_utc(parsed->utc).substr(0, 4), c.text.substr(0, 4));
  }
}

TEST(FormatRfc3339Utc, FractionDigitsAsFewAsShowItExactly) {
  struct Case {
    Instant instant;
    const char* text;
  };
  // Fraction digits come in groups of three, as few groups as hold the value exactly: 120 ms gives
  // .120, 1000 ns gives .000001, and a whole second gives none.
  const Case cases[] = {
      {utc(2024, 5, 1, 12, 30, 5), "2024-05-01T12:30:05+00:00"},
      {utc(2024, 5, 1, 12, 30, 5, 120'000'000), "2024-05-01T12:30:05.120+00:00"},
      {utc(2024, 5, 1, 12, 30, 5, 1'000), "2024-05-01T12:30:05.000001+00:00"},
      {utc(2024, 5, 1, 12, 30, 5, 123'456'700), "2024-05-01T12:30:05.123456700+00:00"},
      {utc(1999, 12, 31, 23, 59, 59, 999'999'999), "1999-12-31T23:59:59.999999999+00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_rfc3339_utc(c.instant), c.text);
    const auto back = parse_rfc3339(c.text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->utc, c.instant);
  }
}

TEST(NowRfc3339, IsTheCurrentUtcTime) {
  const auto before = system_clock::now();
  const auto text = now_rfc3339();
  const auto after = system_clock::now();
  EXPECT_TRUE(text.ends_with("+00:00")) << text;
  const auto t = parse_rfc3339(text);
  ASSERT_TRUE(t) << text;
  // The bracketing clock reads are cast to nanoseconds so they compare with the parsed instant.
  EXPECT_GE(t->utc, time_point_cast<nanoseconds>(before));
  EXPECT_LE(t->utc, time_point_cast<nanoseconds>(after));
}

}  // namespace
}  // namespace kestrel::time
