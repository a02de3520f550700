#include "platform/text/wrap.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrel::text {
namespace {

// Cells from a picture of one column each: '_' a blank, 'W' a cell two columns wide.
std::vector<WrapCell> cells_of(std::string_view picture) {
  std::vector<WrapCell> cells;
  for (char c : picture) cells.push_back({c == 'W' ? 2u : 1u, c == '_'});
  return cells;
}

std::vector<std::string> wrapped(std::string_view picture, std::size_t width, Blanks blanks) {
  const std::vector<WrapCell> cells = cells_of(picture);
  std::vector<std::string> lines;
  wrap_cells(cells, width, blanks, [&](std::size_t first, std::size_t last) {
    lines.emplace_back(picture.substr(first, last - first));
  });
  return lines;
}

// The policies side by side on the same cells: what they keep of the blanks at a break, and
// how a word wider than a line goes on.
TEST(WrapCells, EachBlanksPolicy) {
  struct Case {
    const char* name;
    const char* picture;
    std::size_t width;
    std::vector<std::string> keep, drop, collapse;
  } cases[] = {
      {"nothing", "", 4, {""}, {""}, {""}},
      {"blanks at a break", "ab__cd", 4, {"ab__", "cd"}, {"ab", "cd"}, {"ab", "cd"}},
      {"blanks past the line's end", "ab___cd", 4, {"ab__", "_cd"}, {"ab", "cd"}, {"ab", "cd"}},
      {"a word that fits only without its blank", "a_xy_b", 4, {"a_", "xy_b"}, {"a_xy", "b"}, {"a_xy", "b"}},
      {"leading blanks", "__abc", 4, {"__", "abc"}, {"__ab", "c"}, {"abc"}},
      {"trailing blanks", "abc___", 4, {"abc_", "__"}, {"abc_"}, {"abc"}},
      {"a word wider than a line after another", "x_abcdef", 4, {"x_", "abcd", "ef"}, {"x_ab", "cdef"},
       {"x", "abcdef"}},
      {"a wide cell in a narrow line", "aWb", 1, {"a", "W", "b"}, {"a", "W", "b"}, {"aWb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wrapped(c.picture, c.width, Blanks::Keep), c.keep) << "keep";
    EXPECT_EQ(wrapped(c.picture, c.width, Blanks::DropAtBreak), c.drop) << "drop at break";
    EXPECT_EQ(wrapped(c.picture, c.width, Blanks::Collapse), c.collapse) << "collapse";
  }
}

// The wrap read straight from a text's bytes against the cell engine's Keep over the same
// clusters, measured one by one: they must place every break alike, and a wrap taken up again
// at any line's start must give the lines that followed it.
TEST(WrapText, KeepingBlanksBreaksWhereTheCellWrapDoes) {
  const char* const texts[] = {
      "", " ", "plain words of prose, some longer than others", "   leading and trailing   ",
      "averyveryverylongwordwithoutanyblank then short", "漢字かなカナ交じりの文 とその後", "👍🏽 thumbs 👨‍👩‍👧 family 🇫🇷 flag",
      "e\xcc\x81 combining a\xcc\x8a marks", "wide漢字inside", "tab\tand\x01control", "a  b   c    d",
  };
  for (const char* t : texts) {
    const std::string_view text(t);
    std::vector<WrapCell> cells;
    std::vector<std::size_t> offsets;
    for (std::size_t pos = 0; pos < text.size();) {
      const Cluster c = measure_cluster(text, pos, BlankRule::Space);
      offsets.push_back(pos);
      cells.push_back({c.width, c.blank});
      pos = c.end;
    }
    offsets.push_back(text.size());
    for (std::size_t width = 1; width <= 12; ++width) {
      SCOPED_TRACE(::testing::Message() << '"' << text << "\" at " << width);
      std::vector<std::pair<std::size_t, std::size_t>> by_cells, by_bytes;
      wrap_cells(cells, width, Blanks::Keep,
                 [&](std::size_t first, std::size_t last) { by_cells.emplace_back(offsets[first], offsets[last]); });
      wrap_text_keeping_blanks(text, width, [&](std::size_t first, std::size_t last) {
        by_bytes.emplace_back(first, last);
        return true;
      });
      EXPECT_EQ(by_bytes, by_cells);
      for (std::size_t i = 1; i < by_bytes.size(); ++i) {
        const std::size_t from = by_bytes[i].first;
        std::vector<std::pair<std::size_t, std::size_t>> resumed;
        wrap_text_keeping_blanks(text.substr(from), width, [&](std::size_t first, std::size_t last) {
          resumed.emplace_back(from + first, from + last);
          return true;
        });
        EXPECT_EQ(resumed, std::vector(by_bytes.begin() + std::ptrdiff_t(i), by_bytes.end())) << "from line " << i;
      }
    }
  }
}

}  // namespace
}  // namespace kestrel::text
