/*
 * Tests which item a list shows in its first row for a selection, and how the selected row is
 * drawn.
 */
#include "platform/tui/list.hpp"

#include <gtest/gtest.h>

#include "support/buffer_view.hpp"

namespace kestrel::tui {
namespace {

TEST(List, FirstVisibleRowKeepsOneRowOfLookAhead) {
  struct Case {
    std::size_t items, rows, selected, first;
  };
  // With five rows, selecting item 4 scrolls by one so item 5 shows below it; at 8 and 9 the first
  // row stays at 5, the last full window.
  const Case cases[] = {
      {3, 5, 2, 0},   // all fit
      {10, 5, 3, 0},  // s + 1 < R
      {10, 5, 4, 1},  // the row below the selection comes into view
      {10, 5, 8, 5},
      {10, 5, 9, 5},  // never past the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.items << " items, " << c.rows << " rows, selected " << c.selected);
    EXPECT_EQ(first_visible_row(c.items, c.rows, c.selected), c.first);
  }
}

TEST(List, HighlightsTheSelectedRowAcrossTheWidth) {
  const Color accent = Color::hex(0x5865F2);
  Buffer buf(Rect{0, 0, 4, 3});
  // Selecting d (index 3) of five items in three rows scrolls to first row 2, so d is in the
  // middle row.
  List({Line("a"), Line("b"), Line("c"), Line("d"), Line("e")})
      .highlight_style(bg(accent).bold())
      .selected(3)
      .render(buf.area(), buf);
  test::expect_rows(buf, {"c   ", "d   ", "e   "});
  // The highlight fills all four cells of the row, not only its letter.
  const test::Legend legend = {{'h', {Color::reset(), accent, Modifier::Bold}}, {'.', {}}};
  EXPECT_EQ(test::look_rows(buf, legend), (std::vector<std::string>{"....", "hhhh", "...."}));
}

}  // namespace
}  // namespace kestrel::tui
