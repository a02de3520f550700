/*
 * Checks two text helpers: remove_last_char drops one whole UTF-8 character from the end of a
 * field, and extract_invite_code pulls the code out of an invite link or a bare code.
 */
#include <gtest/gtest.h>

#include "input/invite_code.hpp"
#include "input/text_input.hpp"

namespace kestrel::input {
namespace {

TEST(TextFields, BackspaceTakesWholeCharacters) {
  // é takes two bytes, ツ three and the emoji four, and each goes in one call. A byte that starts
  // no complete character is removed alone.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"ab", "a"}, {"aé", "a"}, {"aツ", "a"}, {"a😀", "a"},
      {"a\x80\x80", "a\x80"},  // stray continuation bytes go one at a time
      {"a\xE3\x83", "a\xE3"},  // a cut character too
  };
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(before);
    std::string field = before;
    remove_last_char(field);
    EXPECT_EQ(field, after);
  }
}

TEST(TextFields, InviteCodes) {
  // Spaces, a query, a fragment and a trailing slash fall away, but a slash followed by a query
  // leaves no code.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"https://discord.gg/abc", "abc"},
      {"https://discord.com/invite/abc/", "abc"},
      {"  discord.gg/abc?event=1#x ", "abc"},
      {"abc#frag", "abc"},
      {" abc ", "abc"},
      {"https://discord.gg/abc/?x=1", ""},
      {"", ""},
  };
  for (const auto& [text, code] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(extract_invite_code(text), code);
  }
  // The empty text, one dot and two dots are unusable, while three dots are not.
  for (std::string_view bad : {"", ".", ".."}) EXPECT_TRUE(is_unusable_invite_code(bad));
  EXPECT_FALSE(is_unusable_invite_code("..."));
}

}  // namespace
}  // namespace kestrel::input
