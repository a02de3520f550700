/*
 * Checks the finder popup by painting an app::App whose finder holds generated items into a
 * screen-sized buffer, then comparing whole rows, cell looks and the window of results shown.
 * finder_with builds the state, draw_finder_on paints it over the frame's whole area, and framed
 * builds the expected text of one inner row of the 56-column box, so the layout tests can be
 * written as full-row strings.
 */
#include "ui/finder_popup.hpp"

#include <gtest/gtest.h>

#include "ui_fixtures.hpp"

namespace kestrel::ui {
namespace {

using namespace testing;
namespace p = palette;

// Labels count from "item 1", and each odd index is a channel, so the second, fourth and later
// even-numbered items are channels. selected is a zero-based index, so finder_with(2, 1)
// highlights "item 2".
app::App finder_with(std::size_t count, std::size_t selected, std::string query = "ab") {
  app::App app;
  app.finder = app::FinderState{std::move(query), {}, selected};
  for (std::size_t i = 0; i < count; ++i) {
    app::FinderItem item;
    item.label = "item " + std::to_string(i + 1);
    item.guild_id = "g";
    item.is_channel = i % 2 == 1;
    app.finder->items.push_back(std::move(item));
  }
  return app;
}

tui::Buffer draw_finder_on(const app::App& app, int width, int height) {
  return paint(width, height, [&](tui::Frame& f) { draw_finder(app, f.area(), f.buffer()); });
}

// Two blank columns of margin, the box's side borders, then one blank on each side of 52 columns
// of content: 2 + 1 + 1 + 52 + 1 + 1 + 2 = 60.
std::string framed(std::string_view content) { return "  " + box_row(" " + std::string(content) + " ", 56) + "  "; }

// The box spans rows 2 to 17: the query field on rows 3 to 5, ten result rows from 6 to 15, and
// the hints on 16.
TEST(FinderPopup, SixtyByTwentyGivesACentredFiftySixBySixteenBox) {
  const tui::Buffer buf = draw_finder_on(finder_with(2, 1), 60, 20);
  std::vector<std::string> expected(20, std::string(60, ' '));
  expected[2] = "  " + box_top(" find · servers and channels ", 56) + "  ";
  expected[3] = framed(box_top("", 52));
  expected[4] = framed(box_row(" › ab▏", 52));
  expected[5] = framed(box_bottom(52));
  expected[6] = framed(" ⌥1   server    item 1                            ");
  expected[7] = framed(" ⌥2   channel   item 2                            ");
  for (int row = 8; row < 16; ++row) expected[static_cast<std::size_t>(row)] = framed(std::string(52, ' '));
  expected[16] = framed(" Ctrl-n/p nav  Alt+1-9 quick  Enter jump  Esc close ");
  expected[17] = "  " + box_bottom(56) + "  ";
  test::expect_rows(buf, expected);
}

TEST(FinderPopup, Styles) {
  const tui::Buffer buf = draw_finder_on(finder_with(2, 1), 60, 20);
  EXPECT_EQ(test::look_at(buf, 2, 2), look(p::accent, p::pane_bg, bold)) << "box border";
  EXPECT_EQ(test::look_at(buf, 4, 2), look(p::white, p::pane_bg, bold)) << "title";
  EXPECT_EQ(test::look_at(buf, 4, 3), look(p::accent, p::composer_bg)) << "query box border";
  EXPECT_EQ(test::look_at(buf, 6, 4), look(p::accent, p::composer_bg, bold)) << "the › sign";
  EXPECT_EQ(test::look_at(buf, 8, 4), look(p::text, p::composer_bg)) << "query";
  // row 6 is not highlighted, row 7 is
  EXPECT_EQ(test::look_at(buf, 5, 6), look(p::muted, p::pane_bg)) << "quick key";
  EXPECT_EQ(test::look_at(buf, 10, 6), look(p::white, tui::Color::hex(0x4B5563), bold)) << "server tag";
  EXPECT_EQ(test::look_at(buf, 20, 6), look(p::text, p::pane_bg)) << "label";
  EXPECT_EQ(test::look_at(buf, 5, 7), look(p::white, p::accent)) << "highlighted quick key";
  EXPECT_EQ(test::look_at(buf, 10, 7), look(p::white, p::accent, bold)) << "channel tag";
  EXPECT_EQ(test::look_at(buf, 18, 7), look(tui::Color::reset(), p::pane_bg)) << "the two blanks have no style";
  EXPECT_EQ(test::look_at(buf, 20, 7), look(p::white, p::accent, bold)) << "highlighted label";
  EXPECT_EQ(test::look_at(buf, 5, 16), look(p::white, p::pane_bg, bold)) << "hint key, centred";
  EXPECT_EQ(test::look_at(buf, 14, 16), look(p::muted, p::pane_bg)) << "hint word";
}

// The results area of a 60 × 20 screen has ten rows; the highlight keeps one row of look-ahead.
TEST(FinderPopup, LongListsFollowTheHighlight) {
  struct Case {
    std::size_t selected;
    std::string first_row;
    std::string last_row;
  };
  // With item 9 highlighted, items 1 to 10 fit. With item 12 the look-ahead row needs item 13, so
  // the window starts at item 4. With the last item nothing follows, so the window is items 21 to
  // 30. Quick keys go with the item's number, not its row, and items past nine get none.
  const Case cases[] = {
      {8, " ⌥1   server    item 1", "      channel   item 10"},
      {11, " ⌥4   channel   item 4", "      server    item 13"},
      {29, "      server    item 21", "      channel   item 30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    const tui::Buffer buf = draw_finder_on(finder_with(30, c.selected), 60, 20);
    // rfind at position 0 checks only that the row starts with the expected text.
    EXPECT_EQ(cells(buf, 4, 6, 52).rfind(c.first_row, 0), 0u) << cells(buf, 4, 6, 52);
    EXPECT_EQ(cells(buf, 4, 15, 52).rfind(c.last_row, 0), 0u) << cells(buf, 4, 15, 52);
  }
  const tui::Buffer buf = draw_finder_on(finder_with(30, 11), 60, 20);
  EXPECT_EQ(test::look_at(buf, 20, 14), look(p::white, p::accent, bold)) << "second row from the bottom";
}

TEST(FinderPopup, EmptyListsAndTinyScreens) {
  const tui::Buffer empty = draw_finder_on(finder_with(0, 0), 60, 20);
  EXPECT_EQ(cells(empty, 4, 6, 14), "  no matches  ");
  EXPECT_EQ(test::look_at(empty, 6, 6), look(p::muted, p::pane_bg));

  // These check only that drawing completes and the buffer keeps its h rows.
  for (const auto& [w, h] : {std::pair{4, 4}, std::pair{6, 5}, std::pair{12, 7}}) {
    const tui::Buffer tiny = draw_finder_on(finder_with(3, 2), w, h);
    EXPECT_EQ(test::rows(tiny).size(), static_cast<std::size_t>(h));
  }
  const tui::Buffer big = draw_finder_on(finder_with(3, 0), 200, 60);
  // The top-left corner is at (200 − 70) / 2 = 65 and (60 − 24) / 2 = 18; the bottom-right is at
  // 65 + 69 = 134 and 18 + 23 = 41.
  EXPECT_EQ(cells(big, 65, 18, 1), "┌") << "capped at 70 × 24 and centred";
  EXPECT_EQ(cells(big, 134, 41, 1), "┘");
}

}  // namespace
}  // namespace kestrel::ui
