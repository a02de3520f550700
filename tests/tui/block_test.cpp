/*
 * Tests drawing a bordered block into a buffer: corners, edges and a title on the top border, the
 * inner area one cell in from each side, clipping to small or off-buffer areas, and the styles of
 * border, title and fill. Clear is checked to reset cells fully.
 */
#include "platform/tui/block.hpp"

#include <gtest/gtest.h>

#include "support/buffer_view.hpp"

namespace kestrel::tui {
namespace {

using test::expect_rows;

TEST(Block, BordersAndTitle) {
  Buffer buf(Rect{0, 0, 12, 3});
  Block::bordered().title(" Channels ").render(buf.area(), buf);
  expect_rows(buf, {"┌ Channels ┐", "│          │", "└──────────┘"});
  // 12 by 3 less one cell on each side leaves 10 by 1 at (1,1).
  EXPECT_EQ(Block::bordered().inner(buf.area()), (Rect{1, 1, 10, 1}));
}

TEST(Block, ALongTitleIsCutInsideTheCorners) {
  Buffer buf(Rect{0, 0, 8, 2});
  Block::bordered().title(" a long title ").render(buf.area(), buf);
  // Eight columns less the two corners leave six for the title, so it is cut to " a lon".
  expect_rows(buf, {"┌ a lon┐", "└──────┘"});
}

TEST(Block, TinyAreasDrawWhatFits) {
  struct Case {
    const char* name;
    Rect area;
    std::vector<std::string> rows;
  };
  // A one-column area shows only the right-hand corners, a one-row area draws its bottom corners
  // with the title between, and the last case draws only what falls inside the 3 by 2 buffer.
  const Case cases[] = {
      {"empty", {0, 0, 0, 0}, {"   ", "   "}},
      {"one column", {0, 0, 1, 2}, {"┐  ", "┘  "}},
      {"one row: the title sits on the border", {0, 0, 3, 1}, {"└t┘", "   "}},
      {"partly outside the buffer", {1, 1, 4, 3}, {"   ", " ┌t"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer buf(Rect{0, 0, 3, 2});
    Block::bordered().title("t").render(c.area, buf);
    expect_rows(buf, c.rows);
  }
}

TEST(Block, PaneBoxStyles) {
  const Color accent = Color::hex(0x5865F2), pane = Color::hex(0x2B2D31), white = Color::white();
  Buffer buf(Rect{0, 0, 6, 3});
  Block::bordered()
      .title(Line(" T ", fg(white).bold()))
      .style(bg(pane))
      .border_style(fg(accent).bold())
      .render(buf.area(), buf);
  const test::Legend legend = {{'b', {accent, pane, Modifier::Bold}},
                               {'t', {white, pane, Modifier::Bold}},
                               {'p', {Color::reset(), pane, Modifier::None}}};
  EXPECT_EQ(test::look_rows(buf, legend), (std::vector<std::string>{"btttbb", "bppppb", "bbbbbb"}));
}

TEST(Block, ClearBlanksToTheTerminalDefault) {
  Buffer buf(Rect{0, 0, 4, 1});
  buf.set_string(0, 0, "abcd", fg(Color::black()).italic(), 4);
  Clear{}.render(Rect{1, 0, 2, 1}, buf);
  expect_rows(buf, {"a  d"});
  // The cleared cell equals a default Cell, so its style is gone as well as its symbol.
  EXPECT_EQ(buf.at(1, 0), Cell{});
}

}  // namespace
}  // namespace kestrel::tui
