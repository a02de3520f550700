/*
 * Checks that graphemes splits UTF-8 text into user-perceived clusters, each with its text and
 * byte offset, and that display_width gives the column count. Wide CJK and emoji clusters take two
 * columns, and a lone combining mark takes none. An odd regional indicator stands alone. Invalid
 * bytes and controls are drawn as replacements, except that a tab is one blank.
 */
#include "platform/text/graphemes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrel::text {
namespace {

// Copies each cluster's text into a string, so whole splits compare as vectors.
std::vector<std::string> clusters(std::string_view s) {
  std::vector<std::string> out;
  for (Grapheme g : graphemes(s)) out.emplace_back(g.text);
  return out;
}

struct WidthCase {
  const char* name;
  std::string text;
  std::size_t width;
  std::size_t clusters;
};

// Width adds up per cluster: "a日😀b" is 1 + 2 + 2 + 1 = 6 columns over 4 clusters. "\r\n" is one
// cluster yet two columns, one replacement for each byte.
const WidthCase width_cases[] = {
    {"empty", "", 0, 0},
    {"ascii", "hello", 5, 5},
    {"accented by a combining mark", "e\u0301", 1, 1},
    {"CJK", "日本語", 6, 3},
    {"emoji", "😀", 2, 1},
    {"ZWJ family is one wide cluster, not six columns", "👨\u200D👩\u200D👧", 2, 1},
    {"emoji presentation selector widens a text-style heart", "\u2764\uFE0F", 2, 1},
    {"text-style heart alone", "\u2764", 1, 1},
    {"flag pair", "🇫🇷", 2, 1},
    {"two flags", "🇫🇷🇩🇪", 4, 2},
    {"skin tone modifier joins the emoji", "👍🏽", 2, 1},
    {"hangul jamo compose into one wide syllable", "\u1100\u1161", 2, 1},
    {"leading combining mark has no width", "\u0301", 0, 1},
    {"invalid byte shows as one replacement", "a\xFF" "b", 3, 3},
    {"CR LF is one cluster, drawn as two replacements", "\r\n", 2, 1},
    {"a tab is drawn as one blank", "a\tb", 3, 3},
    {"an escape is drawn as a replacement", "\x1b[m", 3, 3},
    {"mixed", "a日😀b", 6, 4},
};

TEST(Graphemes, WidthAndClusterCount) {
  for (const auto& c : width_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(display_width(c.text), c.width);
    EXPECT_EQ(clusters(c.text).size(), c.clusters);
  }
}

TEST(Graphemes, ClustersCoverTheTextInOrder) {
  const std::string s = "ae\u0301😀\u200D🔥🇫🇷x";
  const std::vector<std::string> want = {"a", "e\u0301", "😀\u200D🔥", "🇫🇷", "x"};
  EXPECT_EQ(clusters(s), want);
  std::size_t expected_offset = 0;
  // Each offset must equal the sum of the earlier clusters' sizes, and the final sum must be the
  // whole length, so no byte is skipped or counted twice.
  for (Grapheme g : graphemes(s)) {
    EXPECT_EQ(g.offset, expected_offset);
    expected_offset += g.text.size();
  }
  EXPECT_EQ(expected_offset, s.size());
}

TEST(Graphemes, AnOddRegionalIndicatorStandsAlone) {
  // Regional indicators pair from the left, so the third has no partner and takes one column.
  EXPECT_EQ(clusters("🇫🇷🇩"), (std::vector<std::string>{"🇫🇷", "🇩"}));
  EXPECT_EQ(grapheme_width("🇩"), 1);
}

}  // namespace
}  // namespace kestrel::text
