/*
 * Tests the popup geometry helpers and two rules that every typed field and popup error must keep.
 * popup_area, popup_content and fit_side are checked against worked rectangles and lengths. The
 * fields table pairs each typed-text field with a function that opens its popup or mode holding a
 * text, and with the function that draws it; one test types wide text into each field. The popups
 * table does the same for an error message that must read back whole. Both tests draw through
 * testing::draw_on on a new App for each case and width.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ui/call_popup.hpp"
#include "ui/create_channel_modal.hpp"
#include "ui/edit_modal.hpp"
#include "ui/finder_popup.hpp"
#include "ui/forum_modal.hpp"
#include "ui/job_progress_popup.hpp"
#include "ui/join_modal.hpp"
#include "ui/message_column.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/profile_popup.hpp"
#include "ui/status_bar.hpp"
#include "ui/user_picker.hpp"
#include "ui_fixtures.hpp"

namespace kestrel::ui {
namespace {

using tui::Rect;

TEST(PopupGeometry, PopupsAreCentredAndShrinkWithTheScreen) {
  // The popup is centred: (100 − 60) / 2 = 20 and (40 − 26) / 2 = 7. On a 30 × 30 screen, the
  // width is cut to 30 less a margin of 2 on each side, so the popup sits at 2, 2. A 3 × 3 screen
  // leaves nothing.
  EXPECT_EQ(popup_area({0, 0, 100, 40}, 60, 26), (Rect{20, 7, 60, 26}));
  EXPECT_EQ(popup_area({0, 0, 30, 30}, 60, 26), (Rect{2, 2, 26, 26}));
  EXPECT_TRUE(popup_area({0, 0, 3, 3}, 60, 26).empty());
  // The content is inset by 2 columns and 1 row on each side: {10, 5, 20, 6} gives {12, 6, 16, 4},
  // and a 3 × 1 frame has no inside.
  EXPECT_EQ(popup_content({10, 5, 20, 6}), (Rect{12, 6, 16, 4}));
  EXPECT_TRUE(popup_content({0, 0, 3, 1}).empty());
}

// A PopupSide reads here as wanted length, minimum, and margin per side, the margin being 2 when
// unset. A room of 50 less two margins gives 46. A minimum of 48 overrides the margins but never
// the room itself. A room no wider than its margins, or a negative room, gives 0.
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

// One typed field: open puts a text into the app state that shows it, draw paints the whole
// screen, and has_cursor says whether the text ends in the ▏ cursor.
struct Field {
  const char* name;
  void (*open)(app::App&, const std::string& text);
  void (*draw)(const app::App&, tui::Rect screen, tui::Buffer& buf);
  bool has_cursor = true;
};

// The composer takes the three rows just above the last screen row.
void draw_composer_row(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  draw_composer(app, {0, screen.height - 4, screen.width, 3}, buf);
}
// The status bar, which holds the command line, is the last screen row.
void draw_status_row(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  draw_status_bar(app, {0, screen.height - 1, screen.width, 1}, buf);
}

// Each open sets the state whose popup or mode shows that field: a profile note opened for
// editing, a call chat with focus, Insert mode for the composer, or Command mode for the command
// line.
const Field fields[] = {
    {"edit popup", [](app::App& a, const std::string& t) { a.editing = app::EditingMessage{"c1", "m1", t}; },
     draw_edit_modal},
    {"profile note",
     [](app::App& a, const std::string& t) {
       a.profile = app::ProfileView{};
       a.profile->user_id = "u1";
       a.profile->note_loaded = a.profile->editing_note = true;
       a.profile->note_input = t;
     },
     draw_profile_popup},
    {"finder query",
     [](app::App& a, const std::string& t) {
       a.finder = app::FinderState{};
       a.finder->query = t;
     },
     draw_finder},
    {"join field",
     [](app::App& a, const std::string& t) {
       a.join_modal = app::JoinModal{};
       a.join_modal->input = t;
     },
     draw_join_modal},
    {"channel name",
     [](app::App& a, const std::string& t) {
       a.create_channel = app::CreateChannelModal{};
       a.create_channel->name = t;
     },
     draw_create_channel_modal},
    {"user picker query",
     [](app::App& a, const std::string& t) {
       a.user_picker = app::UserPicker{};
       a.user_picker->query = t;
     },
     draw_user_picker},
    {"call chat",
     [](app::App& a, const std::string& t) {
       a.voice_modal = app::VoiceModal{};
       a.voice_modal->channel_id = "v1";
       a.voice_modal->chat_focus = true;
       a.voice_modal->chat_input = t;
     },
     draw_call_popup},
    {"composer",
     [](app::App& a, const std::string& t) {
       a.mode = app::Mode::Insert;
       a.composer = t;
     },
     draw_composer_row},
    {"command line",
     [](app::App& a, const std::string& t) {
       a.mode = app::Mode::Command;
       a.command_line = t;
     },
     draw_status_row, false},
};

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The box-drawing glyphs of the popups' frames.
bool is_border(std::string_view symbol) {
  for (std::string_view b : {"│", "─", "┌", "┐", "└", "┘"})
    if (symbol == b) return true;
  return false;
}

// Wide clusters once met a field's edge: a glyph half over the border, or the end of the text
// and the cursor out of view. Two screen widths put every wide glyph's edge on both parities.
TEST(PopupFields, WideTextKeepsTheBordersWholeAndTheCursorInView) {
  // The texts are plain words, CJK glyphs two cells wide shifted by a leading x, emoji with a
  // variation selector, and family emoji joined by zero-width joiners. Each ends in END so the
  // test can find the text's end.
  const std::string texts[] = {
      repeated("word ", 30) + "END",
      "x" + repeated("日本語", 30) + "END",
      repeated("❤️", 60) + "END",
      repeated("👨‍👩‍👧", 50) + "END",
  };
  for (const Field& field : fields) {
    for (const std::string& text : texts) {
      for (const int width : {80, 81}) {
        SCOPED_TRACE(std::string(field.name) + " at " + std::to_string(width) + ": " + text.substr(0, 12));
        // The empty app is the reference, and every border cell it draws must draw the same once
        // text is typed. Both apps know u1, the user the profile entry opens.
        app::App empty, typed;
        empty.remember_user(testing::user("u1", "ann", "Ann"));
        typed.remember_user(testing::user("u1", "ann", "Ann"));
        field.open(empty, "");
        field.open(typed, text);
        const tui::Buffer before = testing::draw_on(width, 24, empty, field.draw);
        const tui::Buffer after = testing::draw_on(width, 24, typed, field.draw);
        for (int y = 0; y < 24; ++y) {
          for (int x = 0; x < width; ++x) {
            // Only cells that are border in the reference are compared; text cells are expected to
            // change.
            if (!is_border(before.at(x, y).symbol)) continue;
            EXPECT_EQ(after.at(x, y).symbol, before.at(x, y).symbol) << x << "," << y;
          }
        }
        const std::vector<std::string> rows = test::rows(after);
        // END right before ▏ means the field scrolled to its end and the cursor follows the last
        // glyph; the command line has no cursor, so only END is sought.
        const std::string end = field.has_cursor ? "END▏" : "END";
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(end) != r.npos; }))
            << "the end of the text and the cursor stay in view";
      }
    }
  }
}

// What lies between a row's outermost vertical borders, each row's run joined to the next by a
// blank and every run of blanks made one: the text a wrapped message reads as.
std::string inside_text(const tui::Buffer& buf) {
  std::string joined;
  for (const std::string& row : test::rows(buf)) {
    const auto left = row.find("│");
    const auto right = row.rfind("│");
    // Rows without two distinct borders, such as screen rows outside a popup, add nothing.
    if (left == std::string::npos || right <= left) continue;
    // "│" is three bytes in UTF-8, so the run starts after the left border's bytes and stops
    // before the right one.
    joined += row.substr(left + std::string_view("│").size(), right - left - std::string_view("│").size());
    joined += ' ';
  }
  std::string out;
  for (const char c : joined) {
    // Collapsing blanks turns indents and padding into one space, like the space between words. A
    // message wrapped only at spaces therefore reads back as its own text, while a break inside a
    // word adds a blank and fails the search.
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

// A failure in a popup is shown whole, wrapped within its borders: a long chain once ran into
// the border and was cut there.
TEST(PopupErrors, AreShownWholeWrappedWithinTheBorders) {
  // A long error with no line breaks, ending in END so that a cut tail shows.
  const std::string error =
      "HTTP status client error (403 Forbidden) for url (https://x.test/c/9/messages): "
      "Missing Permissions (code 50013) END";
  struct Popup {
    const char* name;
    void (*open)(app::App&, const std::string& error);
    void (*draw)(const app::App&, tui::Rect screen, tui::Buffer& buf);
  } popups[] = {
      {"join", [](app::App& a, const std::string& e) { a.join_modal.emplace().form.error = e; }, draw_join_modal},
      {"new channel", [](app::App& a, const std::string& e) { a.create_channel.emplace().form.error = e; }, draw_create_channel_modal},
      {"user picker", [](app::App& a, const std::string& e) { a.user_picker.emplace().form.error = e; }, draw_user_picker},
      {"forum", [](app::App& a, const std::string& e) { a.forum_modal.emplace().error = e; }, draw_forum_modal},
      {"profile",
       [](app::App& a, const std::string& e) {
         a.profile.emplace().user_id = "u1";
         a.profile->loading = false;
         a.profile->error = e;
       },
       draw_profile_popup},
      {"job",
       [](app::App& a, const std::string& e) {
         // A failed job is made the foreground job, with the error carried in its Failed status.
         a.jobs.insert_or_assign("j", app::Job{"j", app::JobKind::ClearMessages{"c", "general"}, app::JobStatus::Failed{e}, {}, 3, 3, {}});
         a.foreground_job = "j";
       },
       draw_job_progress_popup},
      {"call",
       [](app::App& a, const std::string& e) {
         a.voice_modal.emplace().channel_id = "v1";
         a.voice_modal->state = app::VoiceConnState::Failed{e};
       },
       draw_call_popup},
  };
  for (const auto& popup : popups) {
    // Two widths move where the wraps fall.
    for (const int width : {80, 61}) {
      SCOPED_TRACE(std::string(popup.name) + " at " + std::to_string(width));
      app::App app;
      app.remember_user(testing::user("u1", "ann", "Ann"));
      popup.open(app, error);
      const tui::Buffer buf = testing::draw_on(width, 30, app, popup.draw);
      // On failure, prints the joined text to show where the error was cut.
      EXPECT_NE(inside_text(buf).find(error), std::string::npos) << inside_text(buf);
    }
  }
}

}  // namespace
}  // namespace kestrel::ui
