#include "platform/tui/buffer.hpp"

#include <gtest/gtest.h>

#include "platform/tui/block.hpp"
#include "support/buffer_view.hpp"

namespace kestrel::tui {
namespace {

using test::expect_rows;

TEST(Buffer, WideClustersTakeTwoCells) {
  Buffer buf(Rect{0, 0, 8, 1});
  EXPECT_EQ(buf.set_string(0, 0, "a日😀b", {}, 8), 6);
  expect_rows(buf, {"a日😀b  "});
  EXPECT_TRUE(buf.at(2, 0).continuation());
  EXPECT_TRUE(buf.at(4, 0).continuation());
}

TEST(Buffer, AWideClusterThatDoesNotFitIsLeftOutWithTheRest) {
  Buffer buf(Rect{0, 0, 4, 2});
  buf.set_string(0, 0, "abc日x", {}, 10);  // 日 would need columns 3 and 4
  buf.set_string(0, 1, "日本語", {}, 3);    // limited to 3 columns: only 日 fits
  expect_rows(buf, {"abc ", "日  "});
}

TEST(Buffer, WritingOverEitherHalfOfAWideClusterBlanksTheOther) {
  struct Case {
    const char* name;
    int x;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"over the left half", 1, {"ax b"}},
      {"over the right half", 2, {"a xb"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer buf(Rect{0, 0, 4, 1});
    buf.set_string(0, 0, "a日b", {}, 4);
    buf.set_string(c.x, 0, "x", {}, 1);
    expect_rows(buf, c.rows);
  }
}

TEST(Buffer, APopupOverHalfOfAWideCharacter) {
  // Under: a row of wide characters. The popup's left border lands on the right half of one
  // and its right border on the left half of another; both halves outside become blanks.
  Buffer buf(Rect{0, 0, 10, 3});
  for (int y = 0; y < 3; ++y) buf.set_string(0, y, "日本語日本", {}, 10);
  const Rect popup{3, 0, 6, 3};
  Clear{}.render(popup, buf);
  Block::bordered().render(popup, buf);
  expect_rows(buf, {"日 ┌────┐ ", "日 │    │ ", "日 └────┘ "});
}

TEST(Buffer, ZeroWidthMarksJoinTheCellBefore) {
  Buffer buf(Rect{0, 0, 4, 1});
  int x = buf.set_string(0, 0, "e", {}, 4);
  x = buf.set_string(x, 0, "\u0301", {}, 4 - x);  // a mark arriving in its own span
  buf.set_string(x, 0, "日\u0301", {}, 4 - x);
  expect_rows(buf, {"e\u0301日\u0301 "});

  // Marks piled on one letter, each arriving on its own, outgrow what a cell holds in itself;
  // a copy of the buffer keeps them all.
  Buffer pile(Rect{0, 0, 2, 1});
  std::string expected = "o";
  x = pile.set_string(0, 0, "o", {}, 2);
  for (int i = 0; i < 12; ++i) {
    pile.set_string(x, 0, "\u0308", {}, 2 - x);
    expected += "\u0308";
  }
  pile.set_string(x, 0, "k", {}, 2 - x);
  const Buffer copy = pile;
  expect_rows(copy, {expected + "k"});
  EXPECT_EQ(copy, pile);
}

TEST(Buffer, ControlCharactersNeverEnterACell) {
  Buffer buf(Rect{0, 0, 8, 1});
  buf.set_string(0, 0, "\x1b[2J\t\xff", {}, 8);
  expect_rows(buf, {"\uFFFD[2J \uFFFD  "});
}

TEST(Buffer, WritesAreClippedToTheBuffer) {
  Buffer buf(Rect{2, 1, 3, 2});
  buf.set_string(0, 1, "abcdefg", {}, 7);  // starts left of the buffer
  buf.set_string(3, 2, "xyz", {}, 3);     // runs past its right edge
  buf.set_string(2, 5, "never", {}, 5);   // below it
  expect_rows(buf, {"cde", " xy"});
}

TEST(Buffer, StylesLayer) {
  Buffer buf(Rect{0, 0, 3, 1});
  const Color blue = Color::hex(0x5865F2), grey = Color::hex(0x2B2D31);
  buf.set_style(buf.area(), bg(grey));
  buf.set_string(0, 0, "ab", fg(blue).bold(), 2);
  buf.set_string(1, 0, "c", Style{}.not_bold(), 1);
  const test::Legend legend = {{'B', {blue, grey, Modifier::Bold}}, {'b', {blue, grey, Modifier::None}},
                               {'g', {Color::reset(), grey, Modifier::None}}};
  EXPECT_EQ(test::look_rows(buf, legend), (std::vector<std::string>{"Bbg"}));
}

}  // namespace
}  // namespace kestrel::tui
