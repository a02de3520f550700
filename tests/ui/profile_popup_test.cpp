/*
 * Tests the profile popup by exact cells and looks. profile_app remembers the signed-in user and
 * ann, and opens a ProfileView for a given id. loaded then fills that view as a fetched profile
 * with pronouns, three mutual servers, an optional bio and a note. draw paints the popup over a
 * whole screen, and body reads content rows at fixed positions. The coordinates follow from the
 * popup's size on each screen, since its content starts two columns and one row inside its border.
 */
#include <gtest/gtest.h>

#include "ui/profile_popup.hpp"
#include "ui_fixtures.hpp"

namespace kestrel::ui {
namespace {

using namespace testing;
namespace p = palette;

// An id that was not remembered, as in the u9 test, leaves the popup with no user to show.
app::App profile_app(std::string user_id) {
  app::App app;
  app.me = user("me", "me", "Me");
  app.remember_user(*app.me);
  app.remember_user(user("u1", "ann", "Ann"));
  app.profile = app::ProfileView{};
  app.profile->user_id = std::move(user_id);
  return app;
}

// Takes the user from app.users by the view's id, so it is called only for a remembered id.
// resize(3) gives three default entries, shown as "3 servers".
void loaded(app::App& app, std::optional<std::string> bio, std::string note) {
  types::UserProfile profile;
  profile.user = app.users.at(app.profile->user_id);
  profile.user_profile.bio = std::move(bio);
  profile.user_profile.pronouns = "she/her";
  profile.mutual_guilds.resize(3);
  app.profile->profile = profile;
  app.profile->note_input = std::move(note);
  app.profile->note_loaded = true;
}

tui::Buffer draw(int width, int height, const app::App& app) {
  return paint(width, height, [&](tui::Frame& f) { draw_profile_popup(app, f.area(), f.buffer()); });
}

// The body and bottom rows, from the popup's first inside row, at the content's left edge.
std::vector<std::string> body(const tui::Buffer& buf, int x, int y, int rows, int width) {
  std::vector<std::string> out;
  for (int r = 0; r < rows; ++r) out.push_back(cells(buf, x, y + r, width));
  return out;
}

// A 76 × 28 popup on a 100 × 40 screen sits at (100 − 76) / 2 = 12 and (40 − 28) / 2 = 6. Its
// corner is at 12 + 76 − 1 = 87 and 6 + 28 − 1 = 33, and its content starts at 14, 7.
TEST(ProfilePopup, CentredAtTheLargeSize) {
  app::App app = profile_app("u1");
  // A note of blanks only counts as no note.
  loaded(app, std::nullopt, "  ");
  const tui::Buffer buf = draw(100, 40, app);
  EXPECT_EQ(cells(buf, 12, 6, 17), "┌ profile · Ann ─");
  EXPECT_EQ(cells(buf, 87, 33, 1), "┘") << "76 × 28 at column 12, row 6";
  EXPECT_EQ(body(buf, 14, 7, 11, 41), (std::vector<std::string>{
                                          "Ann   @ann                               ",
                                          "id  u1                                   ",
                                          "                                         ",
                                          "pronouns  she/her                        ",
                                          "mutuals  3 servers                       ",
                                          "                                         ",
                                          "ABOUT ME                                 ",
                                          "(no bio)                                 ",
                                          "                                         ",
                                          "NOTE   (press n / Enter on Edit Note to c",
                                          "  (no note)                              ",
                                      }));
  EXPECT_EQ(test::look_at(buf, 16, 17), look(p::muted, p::pane_bg, italic)) << "a blank note";
  EXPECT_EQ(test::look_at(buf, 14, 13), look(p::accent, p::pane_bg, bold)) << "heading";
  // Content rows end at 32: the status row is 29, the buttons are on 30 and the key hints on 31.
  // The first button, Send Message, is selected by default.
  EXPECT_EQ(body(buf, 14, 29, 2, 51), (std::vector<std::string>{
                                          "                                                   ",
                                          " Send Message   Block   Mute   Edit Note   Close   ",
                                      }));
  EXPECT_EQ(cells(buf, 14, 31, 51), " ▲ Enter / d      b      m         n        Esc    ");
  EXPECT_EQ(test::look_at(buf, 14, 30), look(p::white, p::accent, bold)) << "selected button";
  EXPECT_EQ(test::look_at(buf, 30, 30), look(p::text, p::button_bg, bold));
  EXPECT_EQ(test::look_at(buf, 15, 31), look(p::accent, p::pane_bg, bold));
  EXPECT_EQ(test::look_at(buf, 32, 31), look(p::muted, p::pane_bg));
}

// A note that could not be loaded says so and why, in the note's place: "(no note)" would say
// the note is empty, and the popup keeps it closed to editing.
TEST(ProfilePopup, ANoteThatFailedToLoadSaysWhy) {
  app::App app = profile_app("u1");
  loaded(app, std::nullopt, "");
  app.profile->note_failed = true;
  app.profile->note_failure = "Missing Access";
  const tui::Buffer buf = draw(100, 40, app);
  for (const std::string& row : test::rows(buf)) EXPECT_EQ(row.find("(no note)"), std::string::npos) << row;
  // The failure takes the row where "(no note)" would stand, in red bold.
  EXPECT_EQ(cells(buf, 14, 17, 41), "note could not be loaded: Missing Access ");
  EXPECT_EQ(test::look_at(buf, 14, 17), look(p::red, p::pane_bg, bold));
}

// On 80 × 30 the content starts at 4, 3 and the buttons fall on row 24. With loading set, both
// profile and note show the spinner frame for tick 3. On one's own profile the first button reads
// DM (self) and stays muted and plain though selected.
TEST(ProfilePopup, OwnProfileBlockAndCloseColours) {
  app::App app = profile_app("me");
  app.profile->loading = true;
  app.tick = 3;
  tui::Buffer buf = draw(80, 30, app);
  EXPECT_EQ(cells(buf, 4, 3, 15), "Me   @me       ");
  EXPECT_EQ(cells(buf, 4, 6, 18), "⠸ loading profile…");
  EXPECT_EQ(cells(buf, 4, 9, 15), "⠸ loading note…");
  EXPECT_EQ(cells(buf, 4, 24, 12), " DM (self)  ");
  EXPECT_EQ(test::look_at(buf, 4, 24), look(p::muted, p::button_bg)) << "muted and plain even when selected";

  // Button 1 is Block, shown white on a dark red. Button 4 is Close, white on the palette red, and
  // its key hint turns red too.
  app.profile->button = 1;
  buf = draw(80, 30, app);
  EXPECT_EQ(test::look_at(buf, 16, 24), look(p::white, tui::Color::hex(0xB43232), bold)) << "Block";
  app.profile->button = 4;
  buf = draw(80, 30, app);
  EXPECT_EQ(test::look_at(buf, 43, 24), look(p::white, p::red, bold)) << "Close";
  EXPECT_EQ(test::look_at(buf, 43, 25), look(p::red, p::pane_bg, bold)) << "its key hint";
}

// The title drops the name, and the error follows one empty row where the user lines would be.
// Busy puts a spinner before the status on row 23.
TEST(ProfilePopup, ErrorBusyAndEditing) {
  app::App app = profile_app("u9");  // a user known nowhere
  app.profile->error = "HTTP 404";
  app.profile->note_loaded = true;
  app.profile->busy = true;
  app.profile->status = "blocking…";
  tui::Buffer buf = draw(80, 30, app);
  EXPECT_EQ(cells(buf, 2, 2, 12), "┌ profile ──");
  EXPECT_EQ(cells(buf, 4, 4, 8), "HTTP 404") << "no user lines: an empty line, then the error";
  EXPECT_EQ(test::look_at(buf, 4, 4), look(p::red, p::pane_bg, bold));
  EXPECT_EQ(cells(buf, 4, 23, 11), "⠋ blocking…");

  // A finished status shows in green with no spinner. Editing the note swaps its heading for the
  // key help and shows the input after a bar.
  app.profile->busy = false;
  app.profile->status = "block: HTTP 403";
  app.profile->editing_note = true;
  app.profile->note_input = "";
  buf = draw(80, 30, app);
  EXPECT_EQ(cells(buf, 4, 23, 15), "block: HTTP 403");
  EXPECT_EQ(test::look_at(buf, 4, 23), look(p::green, p::pane_bg)) << "results show in green";
  EXPECT_EQ(cells(buf, 4, 6, 42), "NOTE   (editing — Enter save · Esc cancel)");
  EXPECT_EQ(cells(buf, 4, 7, 3), "│ ▏") << "an empty buffer: the bar and the cursor";
}

// A 56 × 6 popup leaves rows 3 to 6 inside. The status row and the buttons take rows 3 and 4, and
// no body row is drawn.
TEST(ProfilePopup, LowScreensDrawOnlyTheBottomRows) {
  app::App app = profile_app("u1");
  loaded(app, "about", "");
  const tui::Buffer buf = draw(60, 10, app);  // 56 × 6: no body
  EXPECT_EQ(cells(buf, 4, 3, 1), " ") << "empty status row";
  EXPECT_EQ(cells(buf, 4, 4, 14), " Send Message ");
  EXPECT_EQ(cells(buf, 2, 7, 1), "└");
}

}  // namespace
}  // namespace kestrel::ui
