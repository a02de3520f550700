/*
 * Tests the wait the REST client takes after a 429. It reads a Retry-After header first, then a
 * numeric "retry_after" in the body, then falls back to one second. The expected waits show 0.1 s
 * added and a floor of 0.15 s, and a wait past an hour makes the 429 final. It also covers
 * is_global_limit and the grammar of parse_float. Each case runs through a ScriptedTransport and a
 * FakeTime that records sleeps instead of sleeping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>

#include "async/run_until_done.hpp"
#include "fake_transport.hpp"
#include "rest/retry_wait.hpp"
#include "support/data_file.hpp"

namespace kestrel::rest {
namespace {

using kestrel::testing::run_until_done;

// Each case: one 429, then 200. The wait slept between them, or none when the 429 is final.
TEST(RetryWait, FollowsHeaderThenBodyThenOneSecond) {
  struct Case {
    const char* name;
    std::optional<std::string> retry_after;
    std::string body;
    std::optional<double> wait;  // none: the 429 is final
  } cases[] = {
      {"header beats body", "2", R"({"retry_after": 7.5})", 2.1},
      {"small body value", std::nullopt, R"({"retry_after": 0.01})", 0.15},
      {"negative body value", std::nullopt, R"({"retry_after": -3})", 0.15},
      {"integer body value", std::nullopt, R"({"retry_after": 3})", 3.1},
      {"body not JSON", std::nullopt, "<html>slow down</html>", 1.1},
      {"body without the key", std::nullopt, R"({"message": "You are being rate limited."})", 1.1},
      {"body value not a number", std::nullopt, R"({"retry_after": "3"})", 1.1},
      {"body not an object", std::nullopt, "[3]", 1.1},
      {"HTTP date header", "Wed, 21 Oct 2015 07:28:00 GMT", R"({"retry_after": 3})", 3.1},
      {"header with a unit", "2 s", R"({"retry_after": 3})", 3.1},
      {"hex header", "0x10", "{}", 1.1},
      {"header with a non-ASCII byte", "2\xc2\xa0", "{}", 1.1},
      {"signed fraction header", "+0.5", "{}", 0.6},
      {"exponent header", "1e1", "{}", 10.1},
      {"nan header", "nan", R"({"retry_after": 3})", 0.15},
      {"NaN header", "NaN", "{}", 0.15},
      {"tiny header", "1e-400", "{}", 0.15},
      {"an hour exactly", "3599.9", "{}", 3600.0},
      {"over an hour", "3600", "{}", std::nullopt},
      {"infinite header", "inf", "{}", std::nullopt},
      {"oversized header", "1e400", "{}", std::nullopt},
      {"oversized body", std::nullopt, R"({"retry_after": 1e300})", std::nullopt},
      // Exponents at the end of a 64-bit range once wrapped round.
      {"largest exponent", kestrel::test_files::data_text("rest/data/retry_after_exponent_overflow.txt"), "{}",
       std::nullopt},
      {"one digit and the largest exponent", "1e9223372036854775807", "{}", std::nullopt},
      {"smallest exponent", kestrel::test_files::data_text("rest/data/retry_after_exponent_underflow.txt"), "{}",
       0.15},
      {"exponent past 64 bits", "1e99999999999999999999", "{}", std::nullopt},
  };
  // Worked examples: header "2" gives 2.1 and the body's 7.5 is ignored, while 0.01 gives 0.11 and
  // is raised to 0.15. "3599.9" gives 3600.0 and is slept, but "3600" gives 3600.1 and ends at
  // once. A header parse_float rejects, such as a date or "2 s", falls through to the body, but
  // "nan" parses and so takes the floor.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net::Headers headers;
    if (c.retry_after) headers.push_back({"Retry-After", *c.retry_after});
    boost::asio::io_context io;
    // A 429 followed by a 200: an accepted wait leads to exactly one retry.
    testing::ScriptedTransport transport{{{429, headers, c.body}, {200, {}, "{}"}}, {}};
    testing::FakeTime time;
    auto reply = run_until_done(io, testing::get(testing::make_rest(transport, time), "/x"));
    ASSERT_TRUE(reply);
    // A final 429 is returned as an ordinary reply, not an error.
    EXPECT_EQ(reply->status(), c.wait ? 200u : 429u);
    EXPECT_EQ(transport.sent.size(), c.wait ? 2u : 1u);
    EXPECT_TRUE(testing::waits_are(time.slept, c.wait ? std::vector<double>{*c.wait} : std::vector<double>{}));
  }
}

// The header must be exactly "true", compared case-sensitively, and an absent header is not
// global.
TEST(RetryWait, GlobalOnlyForExactlyTrue) {
  struct Case {
    const char* value;
    bool global;
  } cases[] = {{"true", true}, {"True", false}, {"TRUE", false}, {"1", false}, {"false", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto reply = net::Response::with_body(429, {{"X-RateLimit-Global", c.value}}, "https://x.test/", "");
    EXPECT_EQ(is_global_limit(reply), c.global);
  }
  EXPECT_FALSE(is_global_limit(net::Response::with_body(429, {}, "https://x.test/", "")));
}

// parse_float takes an optional sign, digits with a point on either side, an exponent, and the
// infinity and NaN words. It rejects surrounding spaces, hex, commas and partial words.
TEST(ParseFloat, AcceptsTheDecimalGrammarOnly) {
  EXPECT_EQ(parse_float("2"), 2.0);
  EXPECT_EQ(parse_float("-1.5e2"), -150.0);
  EXPECT_EQ(parse_float(".5"), 0.5);
  EXPECT_EQ(parse_float("5."), 5.0);
  EXPECT_EQ(parse_float("Infinity"), INFINITY);
  EXPECT_TRUE(std::isnan(*parse_float("-NaN")));
  for (const char* bad : {"", "+", ".", "e5", "1e", "1e+", "0x1p3", " 2", "2 ", "1,5", "--1", "infinit"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(parse_float(bad), std::nullopt);
  }
}

}  // namespace
}  // namespace kestrel::rest
