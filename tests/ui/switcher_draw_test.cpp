/*
 * Draws the account switcher box and the Ctrl+Tab quick-switch strip into a bare Screen buffer,
 * then checks their rows, centring and per-cell looks. Fixture supplies three accounts: a shown
 * one, a live one and one without a session. numbered makes many session-less ones. Each draw gets
 * the index of the selected or target row, and looks are compared through Legend letters.
 */
#include <gtest/gtest.h>

#include "support/buffer_view.hpp"
#include "ui/palette.hpp"
#include "ui/switcher.hpp"

namespace kestrel::ui {
namespace {

// Holds the buffer and picture list a Frame draws into, so after drawing a test reads
// screen.buffer directly.
struct Screen {
  explicit Screen(int width, int height) : buffer(tui::Rect{0, 0, width, height}) {}
  tui::Buffer buffer;
  std::vector<tui::Picture> pictures;
  tui::Frame frame() { return tui::Frame(buffer, pictures); }
};

// Accounts A (shown, 150 unread), B (live, 99 unread) and C (no session).
struct Fixture {
  // a and b are declared before accounts, so the rows point at members that already exist; Carol's
  // null pointer is the no-session case, drawn with a hollow marker.
  app::App a, b;
  std::vector<SwitcherRow> accounts = {{"Alice", "alice", &a, true}, {"Bob", "bob", &b, false},
                                       {"Carol", "carol", nullptr, false}};
  Fixture() {
    // Unread counts are summed per account: A's 100 + 50 = 150 shows as 99+, B's 99 as 99.
    a.unread = {{"c1", 100}, {"c2", 50}};
    b.unread = {{"c3", 99}};
  }
};

// Accounts acct1 … acct`count` with the user name u and no session, their labels kept in `labels`.
std::vector<SwitcherRow> numbered(int count, std::vector<std::string>& labels) {
  // All labels are added before any row is built, so labels stops growing before rows are made
  // from its strings.
  for (int i = 1; i <= count; ++i) labels.push_back("acct" + std::to_string(i));
  std::vector<SwitcherRow> rows;
  for (const std::string& label : labels) rows.push_back({label, "u"});
  return rows;
}

using test::expect_rows;
using test::Legend;
using test::Look;
using test::look_at;
using test::rows;

// Default foreground on the pane background is the look of the blank cells inside the box.
const Look pane{tui::Color::reset(), palette::pane_bg};
Look on_pane(tui::Color fg, tui::Modifier m = tui::Modifier::None) { return Look{fg, palette::pane_bg, m}; }

TEST(DrawSwitcher, BoxRowsBadgesAndHints) {
  Fixture f;
  Screen screen(60, 16);
  auto frame = screen.frame();
  // Index 1 selects Bob, the live account that is not shown.
  draw_switcher(frame, f.accounts, 1);
  // 60 columns give a box 56 wide with two blank columns on each side; the subtitle and the hint
  // line are cut at the box's inner edge.
  expect_rows(screen.buffer, {
      "                                                            ",
      "                                                            ",
      "  ┌ switch session ──────────────────────────────────────┐  ",
      "  │ Pick an account · sessions stay live in the backgrou │  ",
      "  │                                                      │  ",
      "  │  1  ● Alice                   @alice   99+   active  │  ",
      "  │  2  ● Bob                     @bob   99              │  ",
      "  │  3  ○ Carol                   @carol                 │  ",
      "  │                                                      │  ",
      "  │                                                      │  ",
      "  │                                                      │  ",
      "  │ j/k nav   Enter switch   1-9 quick   a add   Esc clo │  ",
      "  └──────────────────────────────────────────────────────┘  ",
      "                                                            ",
      "                                                            ",
      "                                                            ",
  });
  const tui::Modifier bold = tui::Modifier::Bold;
  const Legend legend = {{' ', pane},
                         {'m', on_pane(palette::muted)},
                         {'t', on_pane(palette::text)},
                         {'G', on_pane(palette::green, bold)},
                         {'g', on_pane(palette::green)},
                         {'a', on_pane(palette::accent)},
                         {'S', Look{palette::white, palette::accent, bold}},
                         {'R', Look{palette::white, palette::red, bold}},
                         {'W', on_pane(palette::white, bold)},
                         {'b', on_pane(palette::accent, bold)}};
  const auto looks = test::look_rows(screen.buffer, legend);
  // Shown account: green marker and tag, 99+ badge on red; others in text colour.
  EXPECT_EQ(looks[5], "??b mmmmG ttttttttttttttttttttttttmmmmmm  RRRRR  gggggg  b??");
  // The selected row: its label white and bold on accent; a live account's marker in accent.
  EXPECT_EQ(looks[6], "??b mmmma SSSSSSSSSSSSSSSSSSSSSSSSmmmm  RRRR             b??");
  // Carol, with no session, gets a muted hollow marker, her label in text colour and no badge.
  EXPECT_EQ(looks[7], "??b mmmmm ttttttttttttttttttttttttmmmmmm                 b??");
  // Hint keys are bold white and their words muted, cut at the inner edge like the subtitle.
  EXPECT_EQ(looks[11], "??b WWWWmmmmmmWWWWWWmmmmmmmmmWWWWmmmmmmmmWWmmmmmmWWWWmmm b??");
  // The top border is bold accent, with the 16 cells of " switch session " in bold white.
  EXPECT_EQ(looks[2], "??bWWWWWWWWWWWWWWWWbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb??");
}

TEST(DrawSwitcher, TenAccountsAndOneAccount) {
  std::vector<std::string> labels;
  std::vector<SwitcherRow> ten = numbered(10, labels);
  Screen screen(80, 24);
  auto frame = screen.frame();
  // Ten accounts make the box 18 rows tall: (24 - 18) / 2 = 3 is its top row and 3 + 18 - 1 = 20
  // its bottom.
  draw_switcher(frame, ten, 0);
  const auto text = rows(screen.buffer);
  // Height 18, so the box starts at row 3 and the list at row 6.
  EXPECT_TRUE(text[3].starts_with("     ┌ switch session ─")) << text[3];
  // Only the first nine rows get a quick digit; the tenth has its number column blank.
  EXPECT_TRUE(text[6 + 8].starts_with("     │  9  ○ acct9                   @u")) << text[6 + 8];
  EXPECT_TRUE(text[6 + 9].starts_with("     │     ○ acct10                  @u")) << text[6 + 9];
  EXPECT_TRUE(text[20].starts_with("     └─")) << text[20];

  app::App shown;
  // Giving the first account a live App and marking it shown fills its marker and adds "active".
  ten[0].live = &shown;
  ten[0].shown = true;
  Screen small(60, 12);
  auto small_frame = small.frame();
  // One account gives the least height, 10 rows, placed at (12 - 10) / 2 = 1.
  draw_switcher(small_frame, std::span(ten).first(1), 0);
  const auto small_text = rows(small.buffer);
  // 60 columns: a box 56 wide; one account: the least height, 10 rows.
  EXPECT_TRUE(small_text[1].starts_with("  ┌ switch session ")) << small_text[1];
  EXPECT_TRUE(small_text[1].ends_with("┐  ")) << small_text[1];
  EXPECT_TRUE(small_text[10].starts_with("  └")) << small_text[10];
  EXPECT_NE(small_text[4].find(" 1  ● acct1                   @u  active"), std::string::npos) << small_text[4];
}

// An account the vault lacks (its save failed) is tagged in amber after its user name, before
// its badge.
TEST(DrawSwitcher, AnAccountNotSavedIsTagged) {
  Fixture f;
  // Only Bob is marked unsaved, so the tag appears on his row and on neither neighbour.
  f.accounts[1].unsaved = true;
  Screen screen(70, 16);
  auto frame = screen.frame();
  draw_switcher(frame, f.accounts, 0);
  const auto text = rows(screen.buffer);
  EXPECT_NE(text[6].find("● Bob                     @bob  not saved   99 "), std::string::npos) << text[6];
  EXPECT_EQ(text[5].find("not saved"), std::string::npos) << text[5];
  EXPECT_EQ(text[7].find("not saved"), std::string::npos) << text[7];
  const Legend legend = {{' ', pane}, {'A', on_pane(palette::amber)}};
  // Nine amber cells spell "not saved", with pane-coloured blanks on either side.
  EXPECT_NE(test::look_rows(screen.buffer, legend)[6].find("  AAAAAAAAA  "), std::string::npos);
}

TEST(DrawQuickSwitch, CentredItemsTargetHighlighted) {
  Fixture f;
  Screen screen(60, 8);
  auto frame = screen.frame();
  // Target index 2 is Carol; Alice stays marked as the shown account.
  draw_quick_switch(frame, f.accounts, 2);
  expect_rows(screen.buffer, {
      "                                                            ",
      "                                                            ",
      "              ┌ Ctrl+Tab — release to switch ┐              ",
      "              │  ● Alice   ● Bob   ○ Carol   │              ",
      "              │                              │              ",
      "              │                              │              ",
      "              └──────────────────────────────┘              ",
      "                                                            ",
  });
  // Each item spans its text plus one blank on each side (9 cells for " ● Alice "), with a single
  // pane blank between items; substr(16, 28) starts at Alice's leading blank.
  const Legend legend = {{' ', pane},
                         {'W', on_pane(palette::white, tui::Modifier::Bold)},
                         {'t', on_pane(palette::text)},
                         {'S', Look{palette::white, palette::accent, tui::Modifier::Bold}}};
  // The shown account in bold white, the target on accent, the others in text colour.
  EXPECT_EQ(test::look_rows(screen.buffer, legend)[3].substr(16, 28), "WWWWWWWWW ttttttt SSSSSSSSS ");
}

TEST(DrawQuickSwitch, NarrowListIsAtLeastTwentyWide) {
  // A is marked shown but has no live App, so its marker is hollow like B's.
  const std::vector<SwitcherRow> two = {{"A", "a", nullptr, true}, {"B", "b"}};
  Screen screen(40, 6);
  auto frame = screen.frame();
  draw_quick_switch(frame, two, 1);
  // The box is held at 20 columns, 10 to 29 on the 40-wide screen, and the title is cut to fit it.
  EXPECT_EQ(rows(screen.buffer)[2], "          ┌ Ctrl+Tab — releas┐          ");
  EXPECT_EQ(rows(screen.buffer)[3], "          │    ○ A   ○ B     │          ");
}

}  // namespace
}  // namespace kestrel::ui
