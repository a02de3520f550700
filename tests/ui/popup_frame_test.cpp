#include <gtest/gtest.h>

#include "ui/popup_geometry.hpp"

namespace kestrel::ui {
namespace {

using tui::Rect;

TEST(PopupGeometry, PopupsAreCentredAndShrinkWithTheScreen) {
  EXPECT_EQ(popup_area({0, 0, 100, 40}, 60, 26), (Rect{20, 7, 60, 26}));
  EXPECT_EQ(popup_area({0, 0, 30, 30}, 60, 26), (Rect{2, 2, 26, 26}));
  EXPECT_TRUE(popup_area({0, 0, 3, 3}, 60, 26).empty());
  EXPECT_EQ(popup_content({10, 5, 20, 6}), (Rect{12, 6, 16, 4}));
  EXPECT_TRUE(popup_content({0, 0, 3, 1}).empty());
}

TEST(PopupGeometry, ASideKeepsItsMarginUnlessItsMinimumNeedsTheRoom) {
  struct Case {
    const char* name;
    int room;
    PopupSide side;
    int length;
  } cases[] = {
      {"wanted fits within the margin", 100, {60}, 60},
      {"the margin cuts what is wanted", 50, {60}, 46},
      {"the minimum beats the margin", 50, {60, 48}, 48},
      {"never more than the screen", 40, {60, 48}, 40},
      {"a margin of one", 20, {30, 0, 1}, 18},
      {"no margin", 4, {5, 0, 0}, 4},
      {"a screen narrower than its margins", 3, {60}, 0},
      {"no screen", -2, {60, 10}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fit_side(c.room, c.side), c.length);
  }
}

}  // namespace
}  // namespace kestrel::ui
