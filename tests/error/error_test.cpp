/*
 * Tests Error and Result. An error's context is added on the outside, and chain joins messages
 * outermost first with ": ". innermost gives the deepest cause, or an explicit reason, and
 * outer_only keeps only the outermost message. parse_pair shows how a failed Result gathers
 * context as it is passed up.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/error/result.hpp"

namespace kestrel {
namespace {

Result<int> parse_digit(char c) {
  // The Error converts into a failed Result<int>.
  if (c < '0' || c > '9') return Error("not a digit");
  return c - '0';
}

Result<int> parse_pair(const std::string& text) {
  // For "4x" the first digit passes, and the second gains "second" and then "parse pair", giving
  // "parse pair: second: not a digit".
  auto first = parse_digit(text.at(0)).context("first");
  // The error is moved out of the failed Result and wrapped again before it is returned.
  if (!first) return std::move(first).error().context("parse pair");
  auto second = parse_digit(text.at(1)).context("second");
  if (!second) return std::move(second).error().context("parse pair");
  // For "42" this is 4 * 10 + 2 = 42.
  return *first * 10 + *second;
}

TEST(Error, ChainReadsOutermostFirst) {
  Error e = Error("connection refused").context("send").context("load messages");
  EXPECT_EQ(e.outer(), "load messages");
  EXPECT_EQ(e.chain(), "load messages: send: connection refused");
  EXPECT_EQ(e.outer_only().chain(), "load messages");
}

// The innermost cause is what a person is told first; outer messages only say where it struck.
TEST(Error, InnermostIsTheDeepestCauseOrTheReasonItWasMadeWith) {
  EXPECT_EQ(Error("connection refused").context("send").context("load messages").innermost(), "connection refused");
  // The second argument is a reason kept apart from the chain: innermost returns it, but chain
  // shows only the first.
  const Error status("HTTP status server error (500 Internal Server Error) for url (https://x/y)",
                     "500 Internal Server Error");
  EXPECT_EQ(status.innermost(), "500 Internal Server Error");
  EXPECT_EQ(status.chain(), "HTTP status server error (500 Internal Server Error) for url (https://x/y)")
      << "the reason is no message of the chain";
  EXPECT_EQ(Error(status).context("messages").innermost(), "500 Internal Server Error");
  EXPECT_EQ(status.outer_only().innermost(), "500 Internal Server Error") << "its one message kept, so its reason";
  // With outer_only after context, only "messages" is kept, so the reason from the inner error is
  // lost.
  EXPECT_EQ(Error(status).context("messages").outer_only().innermost(), "messages");
}

TEST(Result, ValuesPassAndFailuresGainContext) {
  EXPECT_EQ(parse_pair("42").value(), 42);
  auto failed = parse_pair("4x");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().chain(), "parse pair: second: not a digit");
  // outer_text keeps only the outermost message of a failed Result.
  EXPECT_EQ(outer_text(std::move(failed)).error().chain(), "parse pair");
  EXPECT_EQ(parse_digit('x').value_or(-1), -1);
}

TEST(Result, VoidCarriesOnlyTheFailure) {
  // A default-constructed Status is a success.
  Status ok;
  EXPECT_TRUE(ok);
  Status bad = Status(Error("disk full")).context("save vault");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().chain(), "save vault: disk full");
}

}  // namespace
}  // namespace kestrel
