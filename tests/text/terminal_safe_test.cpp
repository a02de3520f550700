/*
 * terminal_safe turns text into something safe to print raw. Each C0 control, DEL, C1 control,
 * bidi embedding, override or isolate, and each invalid byte becomes U+FFFD, while a tab becomes a
 * space. is_terminal_safe says whether text would pass through unchanged.
 */
#include "platform/text/terminal_safe.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrel::text {
namespace {

struct SafeCase {
  const char* name;
  std::string input;
  std::string expected;
};

// The neighbours row pins the replaced bidi ranges exactly: the code points just outside them must
// pass.
const SafeCase safe_cases[] = {
    {"plain text passes", "héllo 日本 😀", "héllo 日本 😀"},
    {"escape sequence loses its ESC", "\x1B[2J", "\uFFFD[2J"},
    {"OSC 52 clipboard write is defused", "\x1B]52;c;aGk=\x07", "\uFFFD]52;c;aGk=\uFFFD"},
    {"bell, backspace, carriage return, line feed", "\a\b\r\n", "\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"tab becomes a space", "a\tb", "a b"},
    {"DEL", "\x7F", "\uFFFD"},
    {"C1 CSI encoded as UTF-8", "\u009B" "2J", "\uFFFD" "2J"},
    {"raw C1 byte is invalid UTF-8", "\x9B" "2J", "\uFFFD" "2J"},
    {"NUL", std::string("a\0b", 3), "a\uFFFD" "b"},
    {"combining marks and joiners stay", "e\u0301👨\u200D👩", "e\u0301👨\u200D👩"},
    {"right-to-left override in a name", "evil\u202Egnp.exe", "evil\uFFFDgnp.exe"},
    {"every embedding and override", "\u202A\u202B\u202C\u202D\u202E", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"every isolate", "\u2066a\u2067b\u2068c\u2069", "\uFFFDa\uFFFDb\uFFFDc\uFFFD"},
    {"neighbours of the bidi controls stay", "\u2029\u202F\u2065\u206A", "\u2029\u202F\u2065\u206A"},
};

TEST(TerminalSafe, ControlsAndInvalidBytesAreReplaced) {
  for (const auto& c : safe_cases) {
    SCOPED_TRACE(c.name);
    const std::string safe = terminal_safe(c.input);
    EXPECT_EQ(safe, c.expected);
    EXPECT_TRUE(is_terminal_safe(safe));
    // For each row the output is safe, and the input counts as safe exactly when cleaning leaves
    // it unchanged.
    EXPECT_EQ(is_terminal_safe(c.input), safe == c.input);
  }
}

}  // namespace
}  // namespace kestrel::text
