/*
 * Checks the join, forum and user picker popups by filling one popup's state in an app::App,
 * drawing it with draw_on, and comparing rows and cell looks. forum_app and picker_app build the
 * list states. Each test then changes one field, such as busy, an error, the query or the
 * highlight, and draws again.
 */
#include <gtest/gtest.h>

#include "ui/forum_modal.hpp"
#include "ui/join_modal.hpp"
#include "ui/user_picker.hpp"
#include "ui_fixtures.hpp"

namespace kestrel::ui {
namespace {

using namespace testing;
namespace p = palette;

// On 50 × 14 the popup is 46 × 10 at (2, 2). The typed text sits in a 42-column field on rows 5 to
// 7, and the error is on row 9.
TEST(JoinPopup, EditingWithAnErrorThenSubmitting) {
  app::App app;
  app.join_modal = app::JoinModal{"abc", {"paste a discord invite link or code", false}};
  tui::Buffer buf = draw_on(50, 14, app, draw_join_modal);
  const std::string side(2, ' ');
  EXPECT_EQ(rows_of(buf, 2, 10), (std::vector<std::string>{
                                     side + box_top(" join a server ", 46) + side,
                                     side + box_row(" paste discord.gg/CODE, discord.com/invite/ ", 46) + side,
                                     side + box_row("", 46) + side,
                                     side + box_row(" " + box_top("", 42) + " ", 46) + side,
                                     side + box_row(" " + box_row("abc▏", 42) + " ", 46) + side,
                                     side + box_row(" " + box_bottom(42) + " ", 46) + side,
                                     side + box_row("", 46) + side,
                                     side + box_row(" paste a discord invite link or code", 46) + side,
                                     side + box_row("          Enter join   Esc cancel", 46) + side,
                                     side + box_bottom(46) + side,
                                 }));
  EXPECT_EQ(test::look_at(buf, 2, 2), look(p::accent, p::pane_bg, bold)) << "border";
  EXPECT_EQ(test::look_at(buf, 4, 9), look(p::red, p::pane_bg, bold)) << "error";
  EXPECT_EQ(test::look_at(buf, 5, 6), look(p::text, p::composer_bg)) << "typed text";
  EXPECT_EQ(test::look_at(buf, 6, 5), look(p::accent, p::composer_bg)) << "field border";
  EXPECT_EQ(test::look_at(buf, 14, 10), look(p::white, p::pane_bg, bold)) << "hint key";
  EXPECT_EQ(test::look_at(buf, 19, 10), look(p::muted, p::pane_bg)) << "hint word";

  // Being busy with the error cleared replaces the typed text with a spinner. Its frame follows
  // app.tick: tick 23 draws ⠸, where the tests that leave tick alone draw ⠋.
  app.join_modal->form.busy = true;
  app.join_modal->form.error.reset();
  app.tick = 23;
  buf = draw_on(50, 14, app, draw_join_modal);
  EXPECT_EQ(cells(buf, 5, 6, 10), "⠸ joining…");
  EXPECT_EQ(test::look_at(buf, 5, 6), look(p::accent, p::composer_bg));
  EXPECT_EQ(test::look_at(buf, 7, 6), look(p::muted, p::composer_bg));
}

// Threads are named t0, t1 and so on, and selected is a zero-based index into them.
app::App forum_app(std::size_t threads, std::size_t selected) {
  app::App app;
  app.forum_modal = app::ForumModal{"f1", "ideas", {}, std::nullopt, selected, false};
  for (std::size_t i = 0; i < threads; ++i) app.forum_modal->threads.push_back(channel("t" + std::to_string(i), 11));
  return app;
}

TEST(ForumPopup, StatesOfTheList) {
  struct Case {
    const char* name;
    bool loading;
    std::optional<std::string> error;
    const char* shown;
    tui::Color colour;
  } cases[] = {
      {"loading", true, std::nullopt, "⠋ loading threads…", p::muted},
      {"error", false, "forbidden", "forbidden", p::red},
      {"empty", false, std::nullopt, "no threads found in this forum", p::muted},
  };
  // Each state replaces the list with one line on row 4, while the header on row 3 and the hints
  // on row 10 stay the same.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::App app = forum_app(0, 0);
    app.forum_modal->loading = c.loading;
    app.forum_modal->error = c.error;
    const tui::Buffer buf = draw_on(60, 14, app, draw_forum_modal);
    EXPECT_EQ(cells(buf, 2, 2, 17), "┌ forum · ideas ─");
    EXPECT_EQ(cells(buf, 4, 3, 27), "threads (most-recent first)");
    // The width is counted in cells, not bytes, because of the spinner and the ellipsis.
    EXPECT_EQ(cells(buf, 4, 4, static_cast<int>(text::display_width(c.shown))), c.shown);
    EXPECT_EQ(test::look_at(buf, 4, 4).fg, c.colour);
    EXPECT_EQ(cells(buf, 14, 10, 32), "j/k nav   Enter open   Esc close");
  }
}

TEST(ForumPopup, LongListsFollowTheHighlight) {
  // 40 × 14 gives a list of 10 rows; with 20 threads and the highlight on 10, threads 2 to 11 show.
  const tui::Buffer buf = draw_on(44, 18, forum_app(20, 10), draw_forum_modal);
  std::vector<std::string> shown;
  for (int y = 4; y < 14; ++y) shown.push_back(cells(buf, 4, y, 6));
  EXPECT_EQ(shown, (std::vector<std::string>{" ↳ t2 ", " ↳ t3 ", " ↳ t4 ", " ↳ t5 ", " ↳ t6 ", " ↳ t7 ", " ↳ t8 ", " ↳ t9 ",
                                             " ↳ t10", " ↳ t11"}));
  EXPECT_EQ(test::look_at(buf, 4, 12), look(p::white, p::accent, bold)) << "the highlighted row";
  // Column 37 lies next to the popup's right border, so the highlight covers the whole row, not
  // just the name.
  EXPECT_EQ(test::look_at(buf, 37, 12), look(p::white, p::accent, bold)) << "across the whole row";
  EXPECT_EQ(test::look_at(buf, 4, 11), look(p::text, p::pane_bg));
}

// Ann is short, while Bob's display name is 30 characters, longer than the 24-character name
// column. u2 starts picked and an error is already set.
app::App picker_app() {
  app::App app;
  app.remember_user(user("u1", "ann", "Ann"));
  app.remember_user(user("u2", "bob", std::string(30, 'B')));
  app.user_picker = app::UserPicker{};
  app.user_picker->picked.insert("u2");
  app.user_picker->form.error = "select at least one user with Space";
  return app;
}

// The highlight starts on the first row, Ann. The count on row 10 reads 1 because only u2 is
// picked.
TEST(UserPickerPopup, RowsCountAndHints) {
  const tui::Buffer buf = draw_on(74, 16, picker_app(), draw_user_picker);
  EXPECT_EQ(cells(buf, 2, 2, 44), "┌ create group · pick users (Space toggle) ─");
  EXPECT_EQ(cells(buf, 5, 4, 4), " › ▏");
  EXPECT_EQ(test::look_at(buf, 6, 4), look(p::accent, p::composer_bg, bold));
  EXPECT_EQ(rows_of(buf, 6, 2), (std::vector<std::string>{
                                    "  │    Ann                     @ann                                    │  ",
                                    "  │  ✓ BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB@bob                              │  ",
                                }))
      << "names padded to 24 characters; a longer one pushes the user name";
  EXPECT_EQ(test::look_at(buf, 7, 6), look(p::white, p::accent, bold)) << "highlighted name";
  EXPECT_EQ(test::look_at(buf, 7, 7), look(p::text, p::pane_bg));
  EXPECT_EQ(test::look_at(buf, 5, 7), look(p::green, p::pane_bg, bold)) << "check mark";
  EXPECT_EQ(test::look_at(buf, 38, 7), look(p::muted, p::pane_bg));
  EXPECT_EQ(cells(buf, 4, 10, 12), "  1 selected");
  EXPECT_EQ(cells(buf, 4, 11, 35), "select at least one user with Space");
  EXPECT_EQ(test::look_at(buf, 4, 11), look(p::red, p::pane_bg, bold));
  EXPECT_EQ(cells(buf, 11, 12, 52), "Space toggle  Ctrl-n/p nav  Enter submit  Esc cancel");
}

// A target group turns the title into an invite, busy puts the spinner where the query was, and
// the query zzz matches neither known user.
TEST(UserPickerPopup, InviteSubmittingAndNoMatches) {
  app::App app = picker_app();
  app.user_picker->target_group = "grp";
  app.user_picker->form.busy = true;
  app.user_picker->query = "zzz";
  const tui::Buffer buf = draw_on(74, 16, app, draw_user_picker);
  EXPECT_EQ(cells(buf, 2, 2, 46), "┌ invite to group · pick users (Space toggle) ");
  EXPECT_EQ(cells(buf, 5, 4, 13), "⠋ submitting…");
  EXPECT_EQ(cells(buf, 4, 6, 41), "  no matches — type to filter known users");
}

}  // namespace
}  // namespace kestrel::ui
