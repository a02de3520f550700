#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/graphemes.hpp"
#include "ui/close_channel_confirm.hpp"
#include "ui/create_channel_modal.hpp"
#include "ui/delete_confirm.hpp"
#include "ui/edit_modal.hpp"
#include "ui/leave_confirm.hpp"
#include "ui/quit_confirm.hpp"
#include "ui/wrap.hpp"
#include "ui_fixtures.hpp"

namespace kestrel::ui {
namespace {

using namespace testing;
namespace p = palette;

TEST(LeaveQuestion, SmallScreenKeepsItsThreeLines) {
  app::App app;
  app.leave_confirm = app::LeaveConfirm{"g1", "Alpha"};
  const tui::Buffer buf = draw_on(50, 10, app, draw_leave_confirm);
  const std::string side(2, ' ');
  EXPECT_EQ(rows_of(buf, 2, 6), (std::vector<std::string>{
                                    side + box_top(" leave server? ", 46) + side,
                                    side + box_row(" you'll leave Alpha", 46) + side,
                                    side + box_row("", 46) + side,
                                    side + box_row("  y  leave    n  cancel", 46) + side,
                                    side + box_row("", 46) + side,
                                    side + box_bottom(46) + side,
                                }))
      << "46 × 6";
  EXPECT_EQ(test::look_at(buf, 2, 2), look(p::red, p::pane_bg, bold));
  EXPECT_EQ(test::look_at(buf, 17, 3), look(p::white, p::pane_bg, bold)) << "server name";
}

// Leaving a server ends its timed deletes: the question names those queued in its channels and
// those failed that would be tried again, not those of other servers or refused for good.
TEST(LeaveQuestion, NamesTheTimedDeletesLeavingDrops) {
  struct Case {
    const char* name;
    std::string guild_id;
    bool auto_delete_on;
    std::string dropped;  // the line under the server's name, none when empty
  };
  const Case cases[] = {
      {"three in its channels", "g1", true, "3 timed deletes not made there"},
      {"one in the other server", "g2", true, "1 timed delete not made there"},
      {"the auto-delete off: none would be made anyway", "g1", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::App app;
    app.channels_by_guild["g1"] = {app::testing::channel("c1", 0, 0), app::testing::channel("c2", 0, 1)};
    app.channels_by_guild["g2"] = {app::testing::channel("c9", 0, 0)};
    app.settings.opsec_auto_delete = c.auto_delete_on;
    app.opsec_queue = {{"c1", "m1", {}}, {"c2", "m2", {}}, {"c9", "m9", {}}};
    app.failed_auto_deletes["m3"] = app::FailedAutoDelete{"c2", 1, {}, false, std::nullopt};
    app.failed_auto_deletes["m4"] = app::FailedAutoDelete{"c1", 0, {}, false, std::string("Missing Access")};
    app.leave_confirm = app::LeaveConfirm{c.guild_id, "Alpha"};
    const tui::Buffer buf = draw_on(64, 12, app, draw_leave_confirm);
    EXPECT_EQ(cells(buf, 4, 3, 18), "you'll leave Alpha");
    EXPECT_EQ(cells(buf, 4, 4, 30), c.dropped.empty() ? std::string(30, ' ') : (c.dropped + std::string(30 - c.dropped.size(), ' ')));
    if (!c.dropped.empty()) {
      EXPECT_EQ(test::look_at(buf, 4, 4), look(p::amber, p::pane_bg));
    }
  }
}

// The quit question names what quitting drops, counted as it is drawn: the sends not answered
// (not those posted and waiting for their echo) and the timed deletes not made.
TEST(QuitQuestion, NamesWhatQuittingDrops) {
  app::App app;
  app.quit_confirm.emplace();
  app.sending = 3;
  app.awaiting_echo.insert("n1");
  app.settings.opsec_auto_delete = true;
  app.opsec_queue = {{"c1", "m1", {}}, {"c1", "m2", {}}, {"c9", "m3", {}}};
  tui::Buffer buf = draw_on(64, 12, app, draw_quit_confirm);
  EXPECT_EQ(cells(buf, 2, 2, 8), "┌ quit? ");
  EXPECT_EQ(cells(buf, 4, 3, 16), "if you quit now:");
  EXPECT_EQ(cells(buf, 4, 4, 16), "2 sends not sent");
  EXPECT_EQ(cells(buf, 4, 5, 24), "3 timed deletes not made");
  EXPECT_EQ(cells(buf, 4, 7, 18), " y  quit    n  can");

  app.sending = 1;  // answered meanwhile, but for the one waiting for its echo
  app.opsec_queue.clear();
  buf = draw_on(64, 12, app, draw_quit_confirm);
  EXPECT_EQ(cells(buf, 4, 3, 27), "nothing is left waiting now");
}

TEST(CloseQuestion, GroupAndDirectMessage) {
  app::App app;
  app.close_confirm = app::CloseChannelConfirm{"grp", "team", true};
  tui::Buffer buf = draw_on(64, 12, app, draw_close_channel_confirm);
  EXPECT_EQ(cells(buf, 2, 2, 16), "┌ leave group? ─");
  EXPECT_EQ(cells(buf, 4, 3, 23), "you'll leave group team");
  EXPECT_EQ(cells(buf, 4, 5, 19), " y  leave    n  can");
  app.close_confirm->is_group = false;
  buf = draw_on(64, 12, app, draw_close_channel_confirm);
  EXPECT_EQ(cells(buf, 2, 2, 13), "┌ close DM? ─");
  EXPECT_EQ(cells(buf, 4, 3, 40), "this hides the DM in your sidebar — team");
  EXPECT_EQ(cells(buf, 4, 5, 19), " y  close    n  can");
}

TEST(DeleteQuestion, AuthorPreviewAndButtons) {
  app::App app;
  const std::string preview(60, 'x');
  app.pending_delete = app::ReplyTo{"c1", "m1", "bob", preview};
  const tui::Buffer buf = draw_on(64, 13, app, draw_delete_confirm);
  EXPECT_EQ(cells(buf, 2, 2, 20), "┌ delete message? ──");
  EXPECT_EQ(cells(buf, 4, 3, 9), "from @bob");
  EXPECT_EQ(test::look_at(buf, 9, 3), look(p::text, p::pane_bg, bold));
  EXPECT_EQ(cells(buf, 4, 5, 56), std::string("\"").append(preview, 0, 55)) << "cut only by the popup's edge";
  EXPECT_EQ(cells(buf, 4, 7, 20), " y  delete    n  can");
}

TEST(NewChannelPopup, KindNameErrorAndSubmitting) {
  app::App app;
  app.create_channel = app::CreateChannelModal{"g1", "talk", {"name can't be empty", false}, 2};
  tui::Buffer buf = draw_on(50, 16, app, draw_create_channel_modal);
  const std::string side(2, ' ');
  // Appended, not " " + …: that draws a false -Wstringop-overflow from g++ 12 at -O3.
  const auto blank_each_side = [](const std::string& text) { return std::string(" ").append(text).append(" "); };
  EXPECT_EQ(rows_of(buf, 2, 9), (std::vector<std::string>{
                                    side + box_top(" new channel ", 46) + side,
                                    side + box_row(" type  ♪ voice   (Tab to switch)", 46) + side,
                                    side + box_row(blank_each_side(box_top(" name ", 42)), 46) + side,
                                    side + box_row(blank_each_side(box_row("talk▏", 42)), 46) + side,
                                    side + box_row(blank_each_side(box_bottom(42)), 46) + side,
                                    side + box_row("", 46) + side,
                                    side + box_row(" name can't be empty", 46) + side,
                                    side + box_row("", 46) + side,
                                    side + box_row("    Tab type   Enter create   Esc cancel", 46) + side,
                                }));
  EXPECT_EQ(test::look_at(buf, 6, 4), look(p::muted, p::composer_bg)) << "field title";
  EXPECT_EQ(test::look_at(buf, 4, 8), look(p::red, p::pane_bg));

  app.create_channel = app::CreateChannelModal{"g1", "talk", {std::nullopt, true}, 0};
  buf = draw_on(50, 16, app, draw_create_channel_modal);
  EXPECT_EQ(cells(buf, 10, 3, 6), "# text");
  EXPECT_EQ(cells(buf, 5, 5, 11), "⠋ creating…");
}

TEST(EditPopup, ParagraphsWrapAndTheCursorEndsTheLast) {
  app::App app;
  app.editing = app::EditingMessage{"c1", "m1", "one two three\nfour"};
  const tui::Buffer buf = draw_on(24, 18, app, draw_edit_modal);
  // 20 × 14: a text box of 9 rows, 16 columns inside.
  EXPECT_EQ(cells(buf, 2, 2, 16), "┌ edit message ─");
  std::vector<std::string> text;
  for (int y = 5; y < 8; ++y) text.push_back(cells(buf, 5, y, 14));
  EXPECT_EQ(text, (std::vector<std::string>{"one two three ", "four▏         ", "              "}));
  EXPECT_EQ(cells(buf, 4, 14, 16), "Enter save  Esc ") << "wider than the row: from its left edge";
}

// While the edit is saved the first row says so; a refusal shows in red below the text box, which
// keeps its rows while a long reason grows the popup.
TEST(EditPopup, SavingAndARefusalShowInIt) {
  app::App app;
  app.editing = app::EditingMessage{"c1", "m1", "new words", {std::nullopt, true}};
  tui::Buffer buf = draw_on(80, 24, app, draw_edit_modal);
  // 70 × 14 at (5, 5): the content from (7, 6), the text box on rows 7 to 15.
  EXPECT_EQ(cells(buf, 7, 6, 9), "⠋ saving…");
  EXPECT_EQ(cells(buf, 8, 8, 10), "new words▏");

  app.editing->form = {"edit: Unknown Message (10008)", false};
  buf = draw_on(80, 24, app, draw_edit_modal);
  EXPECT_EQ(cells(buf, 7, 6, 13), "Edit then pre");
  EXPECT_EQ(cells(buf, 7, 15, 3), "└──") << "the text box keeps its rows";
  EXPECT_EQ(cells(buf, 7, 16, 29), "edit: Unknown Message (10008)");
  EXPECT_EQ(test::look_at(buf, 7, 16), look(p::red, p::pane_bg));
  EXPECT_EQ(cells(buf, 8, 8, 10), "new words▏") << "the text as typed";

  // Two rows of the columns inside.
  app.editing->form.error = "edit: the service refused this edit because the message it changes was deleted by another one";
  buf = draw_on(80, 24, app, draw_edit_modal);
  // 70 × 15 at (5, 4): the text box on rows 6 to 14, the two rows of the reason, the hints.
  EXPECT_EQ(cells(buf, 5, 4, 3), "┌ e");
  EXPECT_EQ(cells(buf, 7, 14, 3), "└──");
  EXPECT_EQ(cells(buf, 7, 15, 9), "edit: the");
  EXPECT_NE(cells(buf, 7, 16, 3), "   ") << "the reason's second row";
  EXPECT_EQ(cells(buf, 5, 18, 3), "└──") << "the frame grew by the second row";
}

// Only the end of a long text is wrapped, and it is the end of the whole text's wrap: across a
// paragraph that wraps, an empty one and a CRLF break.
TEST(EditPopup, ALongTextShowsTheLastRowsOfItsWholeWrap) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + "\n";
  text += "a paragraph long enough to wrap over several rows of the box\r\n\nend";
  app::App app;
  app.editing = app::EditingMessage{"c1", "m1", text};
  const tui::Buffer buf = draw_on(24, 18, app, draw_edit_modal);
  std::vector<std::string> shown;  // the text box's 7 rows
  for (int y = 5; y < 12; ++y) shown.push_back(cells(buf, 5, y, 14));
  std::vector<std::string> whole = wrap_each_paragraph(text, 14);
  whole.back() += "▏";
  std::vector<std::string> want(whole.end() - 7, whole.end());
  for (std::string& row : want) row += std::string(14 - text::display_width(row), ' ');
  EXPECT_EQ(shown, want);
}

}  // namespace
}  // namespace kestrel::ui
