/*
 * Tests the clear-messages question drawn by draw_clear_confirm: its full layout and colours at 80
 * × 24, how it shrinks on small screens, and that the main draw paints it when the app holds a
 * ClearConfirm.
 */
#include "ui/clear_confirm.hpp"

#include <gtest/gtest.h>

#include "ui/draw.hpp"
#include "ui_fixtures.hpp"

namespace kestrel::ui {
namespace {

using namespace testing;
namespace p = palette;

// Builds an App whose only state is the question for channel c1 named general, and paints just the
// box.
tui::Buffer draw_question(int width, int height) {
  app::App app;
  app.clear_confirm = app::ClearConfirm{"c1", "general"};
  return paint(width, height, [&](tui::Frame& f) { draw_clear_confirm(app, f.area(), f.buffer()); });
}

TEST(ClearConfirm, SixtyByEightWithTheChannelAndTheButtons) {
  const tui::Buffer buf = draw_question(80, 24);
  const std::string side(10, ' ');
  // The box is 60 × 8 and centred: 10 columns on each side at 80 wide, on rows 8 to 15, with rows
  // 7 and 16 blank around it.
  EXPECT_EQ(rows_of(buf, 7, 10), (std::vector<std::string>{
                                     std::string(80, ' '),
                                     side + box_top(" clear messages? ", 60) + side,
                                     side + box_row(" deletes all your messages in general", 60) + side,
                                     side + box_row("", 60) + side,
                                     side + box_row("  y  delete    n  cancel", 60) + side,
                                     side + box_row("", 60) + side,
                                     side + box_row("", 60) + side,
                                     side + box_row("", 60) + side,
                                     side + box_bottom(60) + side,
                                     std::string(80, ' '),
                                 }));
  EXPECT_EQ(test::look_at(buf, 10, 8), look(p::red, p::pane_bg, bold)) << "border";
  EXPECT_EQ(test::look_at(buf, 12, 8), look(p::white, p::pane_bg, bold)) << "title";
  EXPECT_EQ(test::look_at(buf, 12, 9), look(p::muted, p::pane_bg));
  EXPECT_EQ(test::look_at(buf, 41, 9), look(p::white, p::pane_bg, bold)) << "channel name";
  EXPECT_EQ(test::look_at(buf, 12, 11), look(p::white, p::red, bold)) << "y";
  EXPECT_EQ(test::look_at(buf, 16, 11), look(p::muted, p::pane_bg));
  EXPECT_EQ(test::look_at(buf, 25, 11), look(p::white, p::button_bg, bold)) << "n";
}

TEST(ClearConfirm, SmallScreensKeepTheLines) {
  const tui::Buffer buf = draw_question(50, 10);
  // At 50 × 10 the box keeps a 2-cell margin, 46 × 6 from (2, 2) to (47, 7), and the button line
  // is cut at the border.
  EXPECT_EQ(cells(buf, 2, 2, 1), "┌");
  EXPECT_EQ(cells(buf, 47, 7, 1), "┘") << "46 × 6";
  EXPECT_EQ(cells(buf, 4, 5, 20), " y  delete    n  can");
  // A 3 × 3 screen gets nothing: its rows equal those of an empty paint.
  EXPECT_EQ(test::rows(draw_question(3, 3)), test::rows(paint(3, 3, [](tui::Frame&) {})));
}

TEST(ClearConfirm, TheScreenPaintsItAboveThePanes) {
  app::App app;
  app.clear_confirm = app::ClearConfirm{"c1", "general"};
  const tui::Buffer buf = paint(80, 24, [&](tui::Frame& f) { draw(f, app); });
  EXPECT_EQ(cells(buf, 11, 8, 17), " clear messages? ");
}

}  // namespace
}  // namespace kestrel::ui
