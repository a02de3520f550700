/*
 * Checks the three trimming functions side by side on each case, so the start, end and both-sides
 * results all follow the same idea of which code points are white space.
 */
#include "platform/text/white_space.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrel::text {
namespace {

struct TrimCase {
  const char* name;
  std::string input;
  std::string start, end, both;
};

// Unicode spaces, separators and next line are trimmed, zero-width space is not, and an invalid
// byte stops trimming as any other non-blank would.
const TrimCase trim_cases[] = {
    {"empty", "", "", "", ""},
    {"only blanks", " \t\n", "", "", ""},
    {"ascii blanks", "  a b  ", "a b  ", "  a b", "a b"},
    {"no-break and ideographic spaces", "\u00A0\u3000x\u2003", "x\u2003", "\u00A0\u3000x", "x"},
    {"line and paragraph separators", "\u2028x\u2029", "x\u2029", "\u2028x", "x"},
    {"next line (C1) is white space", "\u0085x\u0085", "x\u0085", "\u0085x", "x"},
    {"zero-width space is not", "\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B"},
    {"invalid bytes are kept", " \xFF ", "\xFF ", " \xFF", "\xFF"},
};

TEST(WhiteSpace, Trimming) {
  for (const auto& c : trim_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trim_start(c.input), c.start);
    EXPECT_EQ(trim_end(c.input), c.end);
    EXPECT_EQ(trim(c.input), c.both);
  }
}

}  // namespace
}  // namespace kestrel::text
