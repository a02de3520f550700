/*
 * Checks that extract_invite_code trims blanks and strips the link prefix, a trailing slash, a
 * query and a fragment down to the bare code. The cases show it returns empty for empty input or a
 * query after a trailing slash. It also checks that is_unusable_invite_code rejects the empty
 * string, "." and "..".
 */
#include <gtest/gtest.h>

#include "input/invite_code.hpp"

namespace kestrel::input {
namespace {

TEST(InviteCode, ReducesLinksToTheirCode) {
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
  for (std::string_view bad : {"", ".", ".."}) EXPECT_TRUE(is_unusable_invite_code(bad));
  EXPECT_FALSE(is_unusable_invite_code("..."));
}

}  // namespace
}  // namespace kestrel::input
