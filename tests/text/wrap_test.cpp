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

}  // namespace
}  // namespace kestrel::text
