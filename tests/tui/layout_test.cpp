/*
 * Tests how Layout splits a rectangle into parts by fixed lengths, minimums and percentages,
 * across the width and down the height. The letters helper paints each part of a one-row split
 * with its own letter, so one expected string checks every part's width and their order at once.
 */
#include "platform/tui/layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrel::tui {
namespace {

// Each part painted with a letter, left to right: "aaabbbbccc".
std::string letters(int total, std::vector<Constraint> constraints) {
  std::string out;
  char letter = 'a';
  // Parts run left to right from x 0 on a one-row area, and each adds as many copies of its letter
  // as it is wide, so "aaabbbbccc" means widths 3, 4 and 3.
  for (const Rect& r : Layout(Layout::Direction::Horizontal, std::move(constraints)).split({0, 0, total, 1})) {
    out += std::string(static_cast<std::size_t>(r.width), letter);
    ++letter;
  }
  return out;
}

using C = Constraint;

TEST(Layout, SplitsByLengthMinimumAndPercentage) {
  struct Case {
    const char* name;
    int total;
    std::vector<Constraint> constraints;
    std::string expected;
  };
  const Case cases[] = {
      {"lengths and a minimum taking the rest", 12, {C::length(3), C::min(2), C::length(4)}, "aaabbbbbcccc"},
      {"two minimums share the rest, remainder to the first", 9, {C::min(1), C::min(1), C::length(2)}, "aaaabbbcc"},
      {"percentages round down, the last takes what is left", 10, {C::percentage(75), C::percentage(25)},
       "aaaaaaabbb"},
      {"too narrow: the last parts give way first", 6, {C::length(3), C::min(2), C::length(4)}, "aaabbc"},
      {"too narrow for even the first", 2, {C::length(3), C::length(4)}, "aa"},
      {"nothing to split", 0, {C::length(3), C::min(2)}, ""},
      {"over 100 percent is capped", 4, {C::percentage(150)}, "aaaa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(letters(c.total, c.constraints), c.expected);
  }
}

TEST(Layout, TheMainColumnsAtNinetyNineAndAHundred) {
  // At 100 columns the three lengths take 22 + 24 + 24 = 70, so the minimum of 20 grows to 30 and
  // starts at 22 + 24 = 46, and the last part starts at 76.
  const auto four = Layout::horizontal({C::length(22), C::length(24), C::min(20), C::length(24)}).split({0, 0, 100, 5});
  ASSERT_EQ(four.size(), 4u);
  EXPECT_EQ(four[2], (Rect{46, 0, 30, 5}));
  EXPECT_EQ(four[3], (Rect{76, 0, 24, 5}));
  // At 99 columns the two lengths take 42, leaving 57 for the minimum.
  const auto three = Layout::horizontal({C::length(20), C::length(22), C::min(20)}).split({0, 0, 99, 5});
  EXPECT_EQ(three[2], (Rect{42, 0, 57, 5}));
}

TEST(Layout, VerticalSplitKeepsTheColumn) {
  // The one-row length goes to the bottom at y 2 + 5 = 7 and the minimum takes the other five
  // rows; x and width stay as given.
  const auto parts = Layout::vertical({C::min(0), C::length(1)}).split({3, 2, 10, 6});
  EXPECT_EQ(parts[0], (Rect{3, 2, 10, 5}));
  EXPECT_EQ(parts[1], (Rect{3, 7, 10, 1}));
}

}  // namespace
}  // namespace kestrel::tui
