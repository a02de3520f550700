/*
 * Checks the UTF-8 helpers against one table of byte strings, running validation, scalar counting
 * and sanitizing on each case and requiring every sanitized result to validate. Further tests
 * cover the error a failed validation reports, mapping a scalar index to a byte offset, removing
 * the last scalar in place, and encoding scalars and reading them back through decode.
 */
#include "platform/text/utf8.hpp"

#include <gtest/gtest.h>

namespace kestrel::text {
namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  bool valid;
  // Invalid input counts one scalar per bad byte, as the overlong case shows: two bytes, two
  // scalars.
  std::size_t scalars;
  std::string sanitized;
};

const Utf8Case utf8_cases[] = {
    {"empty", "", true, 0, ""},
    {"ascii", "abc", true, 3, "abc"},
    {"two, three and four bytes", "\xC3\xA9\xE4\xB8\x80\xF0\x9F\x98\x80", true, 3, "é一😀"},
    {"combining mark counts on its own", "e\xCC\x81", true, 2, "e\xCC\x81"},
    {"stray continuation byte", "a\x80" "b", false, 3, "a\uFFFD" "b"},
    {"overlong slash", "\xC0\xAF", false, 2, "\uFFFD\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", false, 3, "\uFFFD\uFFFD\uFFFD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", false, 4, "\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"truncated at the end", "ok\xE4\xB8", false, 4, "ok\uFFFD\uFFFD"},
    {"text after a bad byte is kept", "\xFFhé", false, 3, "\uFFFDhé"},
};

TEST(Utf8, ValidationCountsAndSanitizing) {
  for (const auto& c : utf8_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
    EXPECT_EQ(scalar_count(c.bytes), c.scalars);
    EXPECT_EQ(sanitize_utf8(c.bytes), c.sanitized);
    EXPECT_TRUE(is_valid_utf8(sanitize_utf8(c.bytes)));
  }
}

TEST(Utf8, ValidationNamesTheFirstBadByte) {
  // The bytes run a=0, b=1, c=2, then a valid two-byte sequence at 3 and 4; the lead byte at 5 is
  // followed by '(', so the reported offset is that lead byte, counted from zero.
  const Status s = validate_utf8("abc\xC3\xA9\xC3(");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().outer(), "invalid UTF-8 at byte 5");
}

TEST(Utf8, ByteOffsetOfScalar) {
  const std::string s = "aé一😀";
  EXPECT_EQ(byte_offset_of_scalar(s, 0), 0u);
  // The scalars take 1, 2, 3 and 4 bytes, so scalar 2 starts at 1+2=3 and scalar 3 at 6; an index
  // past the end gives the string's size, here 10.
  EXPECT_EQ(byte_offset_of_scalar(s, 2), 3u);
  EXPECT_EQ(byte_offset_of_scalar(s, 3), 6u);
  EXPECT_EQ(byte_offset_of_scalar(s, 99), s.size());
}

TEST(Utf8, DropLastScalar) {
  struct Case {
    std::string before, after;
  };
  const Case cases[] = {
      {"", ""}, {"ab", "a"}, {"aé", "a"}, {"a€", "a"}, {"a😀", "a"},
      {"e\u0301", "e"},          // a combining mark is a scalar of its own
      {"a\xFF", "a"},            // an invalid byte goes alone
      {"a\xE2\x82", "a\xE2"},  // so does each byte of a cut sequence
      {"\x80\x80\x80\x80", "\x80\x80\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.before));
    std::string s = c.before;
    drop_last_scalar(s);
    EXPECT_EQ(s, c.after);
  }
}

TEST(Utf8, EncodingRoundTripsAndRefusesNonScalars) {
  for (char32_t c : {U'A', U'\u00E9', U'\u4E00', U'\U0001F600', U'\U0010FFFF'}) {
    const std::string s = to_utf8(c);
    const Decoded d = decode(s, 0);
    EXPECT_TRUE(d.valid);
    EXPECT_EQ(d.scalar, c);
    EXPECT_EQ(d.length, s.size());
  }
  // A surrogate or a value above the last scalar encodes as the replacement character instead of
  // failing.
  EXPECT_EQ(to_utf8(static_cast<char32_t>(0xD800)), "\uFFFD");
  EXPECT_EQ(to_utf8(static_cast<char32_t>(0x110000)), "\uFFFD");
}

}  // namespace
}  // namespace kestrel::text
