/*
 * Tests the message column's composer, its reply and encryption bars, and the completion popups,
 * painting the column 40 wide and comparing rows and cell looks. text_channel_app gives a server
 * with a text channel general, selected by default, and a voice channel lounge. Each case changes
 * the mode, the composer text or the popups before drawing.
 */
#include <gtest/gtest.h>

#include "ui/completion_popups.hpp"
#include "ui/message_column.hpp"
#include "ui_fixtures.hpp"

namespace kestrel::ui {
namespace {

using namespace testing;
namespace p = palette;

constexpr int width = 40;

tui::Buffer column(const app::App& app, int height = 10) {
  return paint(width, height, [&](tui::Frame& f) { draw_message_column(app, f.area(), f); });
}

// Row 8 of the 10-row column is the composer's text line, between its borders on rows 7 and 9.
std::string composer_row(const app::App& app) { return test::rows(column(app)).at(8); }

app::App text_channel_app() {
  app::App app = server_app({channel("general", 0), channel("lounge", 2)});
  // operator[] creates an empty list for general, so the channel is drawn with no messages.
  app.messages_by_channel["general"];
  return app;
}

TEST(MessageColumn, WithoutBarTheComposerLiesUnderTheMessages) {
  const app::App app = text_channel_app();
  const tui::Buffer buf = column(app);
  std::vector<std::string> expected{box_top(" # general ", width)};
  // The message box runs from row 0 to row 6 with five empty rows; the composer box takes rows 7
  // to 9.
  for (int i = 0; i < 5; ++i) expected.push_back(box_row("", width));
  expected.push_back(box_bottom(width));
  expected.push_back(box_top("", width));
  expected.push_back(box_row(" Message # general", width));
  expected.push_back(box_bottom(width));
  test::expect_rows(buf, expected);
  EXPECT_EQ(test::look_at(buf, 0, 7), look(p::muted, p::composer_bg));
  EXPECT_EQ(test::look_at(buf, 1, 8), look(p::muted, p::composer_bg));
}

TEST(MessageColumn, ComposerLineByModeAndChannel) {
  // Each case changes a fresh app and gives the composer line expected inside its box.
  struct Case {
    const char* name;
    void (*setup)(app::App&);
    const char* row;
  } cases[] = {
      {"placeholder of a text channel", [](app::App&) {}, " Message # general"},
      {"placeholder of a voice channel", [](app::App& a) { a.selected_channel = 1; }, " (read-only) "},
      {"no channel", [](app::App& a) { a.selected_channel = 5; }, " no channel "},
      {"insert mode with nothing typed", [](app::App& a) { a.mode = app::Mode::Insert; }, "▏"},
      {"insert mode with text", [](app::App& a) { a.mode = app::Mode::Insert; a.composer = "hi"; }, "hi▏"},
      {"normal mode with text", [](app::App& a) { a.composer = "hi"; }, "hi"},
      {"sending", [](app::App& a) { a.mode = app::Mode::Insert; a.composer = "hi"; a.sending = true; }, "⠋ sending…"},
      {"long text is cut at the border", [](app::App& a) { a.composer = std::string(50, 'x'); },
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
      {"wider text shows its end and the cursor",
       [](app::App& a) { a.mode = app::Mode::Insert; a.composer = "start " + std::string(40, '-') + " the end"; },
       "----------------------------- the end▏"},
      {"the end is cut before a whole wide character",
       [](app::App& a) {
         a.mode = app::Mode::Insert;
         a.composer = "x";
         // An x and then twenty two-column characters: with the cursor in one of the 38 inner
         // columns, 18 fit in 36, and one column stays blank rather than hold half a character.
         for (int i = 0; i < 20; ++i) a.composer += "日";
       },
       "日日日日日日日日日日日日日日日日日日▏ "},
      {"not in insert mode wider text shows its end too",
       [](app::App& a) { a.composer = "start " + std::string(40, '-') + " the end"; },
       "------------------------------ the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::App app = text_channel_app();
    c.setup(app);
    // The box leaves 38 inner columns. In insert mode the end of a wider text fills 37 and the
    // cursor the last (29 dashes and " the end"); outside insert mode the end fills all 38, one
    // dash more.
    EXPECT_EQ(composer_row(app), box_row(c.row, width));
  }
}

TEST(MessageColumn, InsertModeComposerHasAnAccentBorderAndTextColour) {
  app::App app = text_channel_app();
  app.mode = app::Mode::Insert;
  app.composer = "hi";
  const tui::Buffer buf = column(app);
  EXPECT_EQ(test::look_at(buf, 0, 7), look(p::accent, p::composer_bg, bold));
  EXPECT_EQ(test::look_at(buf, 1, 8), look(p::text, p::composer_bg));
  EXPECT_EQ(test::look_at(buf, 3, 8), look(p::text, p::composer_bg));  // the cursor
}

// A reply to message m1 by Ann in general, with the given preview.
app::ReplyTo reply(std::string preview) {
  return app::ReplyTo{"general", "m1", "Ann", std::move(preview)};
}

TEST(MessageColumn, ReplyBarCutsThePreviewAfterFiftyCharacters) {
  app::App app = text_channel_app();
  app.reply_to = reply(std::string(51, 'p'));
  // Paints only the bar row, one row high and bar_width wide, and returns its cells.
  const auto bar = [&](int bar_width) {
    return cells(paint(bar_width, 1, [&](tui::Frame& f) { draw_bar_row(app, f.area(), f.buffer()); }), 0, 0,
                 bar_width);
  };
  // A 51-character preview keeps 50 and adds an ellipsis; exactly 50 is shown whole, and the
  // padding grows by one column to fill the 100.
  EXPECT_EQ(bar(100), " ↳ Replying to @Ann  " + std::string(50, 'p') + "…  · Esc to cancel" + std::string(11, ' '));
  app.reply_to = reply(std::string(50, 'p'));
  EXPECT_EQ(bar(100), " ↳ Replying to @Ann  " + std::string(50, 'p') + "  · Esc to cancel" + std::string(12, ' '));
}

// A quoted message of several lines shows its line breaks as marks, one column each, never as
// the replacement character; the question before a delete quotes it the same way.
TEST(MessageColumn, AQuotedLineBreakIsShownAsAMark) {
  app::App app = text_channel_app();
  app.reply_to = reply("first\nsecond");
  const tui::Buffer buf = paint(60, 1, [&](tui::Frame& f) { draw_bar_row(app, f.area(), f.buffer()); });
  EXPECT_EQ(cells(buf, 0, 0, 53), " ↳ Replying to @Ann  first↵second  · Esc to cancel   ");
}

TEST(MessageColumn, AReplyWinsOverTheEndToEndBanner) {
  app::App app = text_channel_app();
  app.pgp_channels.insert("general");
  tui::Buffer buf = column(app);
  // With no reply, a channel in pgp_channels shows its banner on row 6, cut at 40 columns, and the
  // message box's bottom moves up to row 5.
  EXPECT_EQ(test::rows(buf)[6], " 🔒  PGP — waiting for peer pubkey (shar");
  EXPECT_EQ(test::look_at(buf, 1, 6), look(p::white, p::green, bold));
  EXPECT_EQ(test::rows(buf)[5], box_bottom(width));

  app.reply_to = reply("hello");
  buf = column(app);
  EXPECT_EQ(test::rows(buf)[6], " ↳ Replying to @Ann  hello  · Esc to can");
  const test::Legend legend{{'a', look(p::accent, p::selection_bg, bold)},
                            {'w', look(p::white, p::selection_bg, bold)},
                            {'m', look(p::muted, p::selection_bg)}};
  // Everything is on the selection background: the first 15 cells up to the name in accent, the
  // next 6 for "@Ann" and its gap in white, and the remaining 19 muted.
  EXPECT_EQ(test::look_rows(buf, legend)[6], std::string(15, 'a') + std::string(6, 'w') + std::string(19, 'm'));
}

TEST(CompletionArea, WidthAndHeightFollowTheComposerAndTheItems) {
  const tui::Rect narrow{10, 20, 20, 3};
  // The popup stands one column in from the composer and ends on the row above it. Three items
  // take 5 rows, borders included, so y is 20 − 5 = 15, and the width is capped at the composer's
  // remaining 19 columns.
  EXPECT_EQ(completion_area(narrow, 3, 32), (tui::Rect{11, 15, 19, 5}));
  EXPECT_EQ(completion_area(narrow, 3, 50), (tui::Rect{11, 15, 19, 5}));
  const tui::Rect wide{0, 20, 80, 3};
  // Eight and twelve items both give 10 rows, so the height is capped at 10; widths of 32 and 50
  // fit the wide composer.
  EXPECT_EQ(completion_area(wide, 8, 32), (tui::Rect{1, 10, 32, 10}));
  EXPECT_EQ(completion_area(wide, 12, 50), (tui::Rect{1, 10, 50, 10}));
  // Above a composer at y 2 the top clamps to 0, and a 1-wide composer leaves no width.
  EXPECT_EQ(completion_area({0, 2, 1, 3}, 3, 32), (tui::Rect{1, 0, 0, 5}));  // clamped, no width
}

// Insert mode with "@a" typed and a mention popup of users a0, a1 and so on, the second selected.
app::App mention_app(std::size_t candidates) {
  app::App app = text_channel_app();
  app.mode = app::Mode::Insert;
  app.composer = "@a";
  app.mention.emplace();
  for (std::size_t i = 0; i < candidates; ++i)
    app.mention->users.push_back(user(std::to_string(i), "a" + std::to_string(i)));
  app.mention->selected = 1;
  return app;
}

TEST(MentionPopup, StandsDirectlyAboveTheComposer) {
  const app::App app = mention_app(3);
  const tui::Buffer buf = paint(width, 12, [&](tui::Frame& f) { draw_message_column(app, f.area(), f); });
  // The composer's top border is row 9; the popup takes rows 4 to 8, one column in.
  const auto rows = test::rows(buf);
  EXPECT_EQ(cells(buf, 1, 4, 32), box_top(" mention ", 32));
  EXPECT_EQ(cells(buf, 1, 5, 32), box_row(" @a0 ", 32));
  EXPECT_EQ(cells(buf, 1, 6, 32), box_row(" @a1 ", 32));
  EXPECT_EQ(cells(buf, 1, 8, 32), box_bottom(32));
  EXPECT_EQ(rows[9], box_top("", width));
  // The selected @a1 row is highlighted across its width, columns 2 to 30.
  EXPECT_EQ(test::look_at(buf, 2, 6), look(p::white, p::accent, bold));
  EXPECT_EQ(test::look_at(buf, 30, 6), look(p::white, p::accent, bold));
  EXPECT_EQ(test::look_at(buf, 2, 5), look(p::text, p::pane_bg));
  EXPECT_EQ(test::look_at(buf, 1, 4), look(p::accent, p::pane_bg));

  // Eight candidates grow the popup to rows 1 to 10, above the composer's top on row 11 of 14.
  const app::App eight = mention_app(8);
  const tui::Buffer tall = paint(width, 14, [&](tui::Frame& f) { draw_message_column(eight, f.area(), f); });
  EXPECT_EQ(cells(tall, 1, 1, 32), box_top(" mention ", 32));
  EXPECT_EQ(cells(tall, 1, 10, 32), box_bottom(32));
}

TEST(SlashPopup, ListsCommandsOverTheMentionPopupOnlyInInsertMode) {
  app::App app = mention_app(3);
  app.slash_popup.emplace();
  app.slash_popup->items = {app::slash_commands[0], app::slash_commands[2]};
  const tui::Buffer buf = paint(60, 12, [&](tui::Frame& f) { draw_message_column(app, f.area(), f); });
  // The 50-wide slash popup starts a row lower, at row 5, and covers the mention popup except its
  // top row 4.
  EXPECT_EQ(cells(buf, 1, 5, 50), box_top(" /command ", 50));
  // The description is cut at the popup's right border.
  EXPECT_EQ(cells(buf, 1, 6, 50), "│ /clear      delete all your messages in this ch│");
  EXPECT_EQ(cells(buf, 1, 7, 50), box_row(" /me         italicize the message", 50));
  EXPECT_EQ(cells(buf, 1, 4, 32), box_top(" mention ", 32));  // the mention popup's top is still seen
  EXPECT_EQ(test::look_at(buf, 2, 6), look(p::white, p::accent, bold));
  EXPECT_EQ(test::look_at(buf, 15, 6), look(p::muted, p::pane_bg));

  app.mode = app::Mode::Normal;
  const auto rows = test::rows(paint(60, 12, [&](tui::Frame& f) { draw_message_column(app, f.area(), f); }));
  // Outside insert mode neither popup is drawn, and row 5 is an empty row of the message box.
  EXPECT_EQ(rows[5], box_row("", 60));
}

}  // namespace
}  // namespace kestrel::ui
