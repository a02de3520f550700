/*
 * Tests for drawing the startup dialogs: the dialog frame's size and placement, wrapping of dialog
 * texts, the full, compact and too-small forms, the logo, the masked password field, the error
 * box, the account picker and the sign-in spinner. Each test draws into an in-memory `Screen` and
 * reads the result back as text rows and cell looks. `box_on` finds the drawn box by its corners,
 * and `box_words` flattens the box's content so wrapped text can be matched as one sentence. Most
 * tests loop over a table of cases and tag each failure with the case's name or size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/text/utf8.hpp"
#include "ui/account_picker.hpp"
#include "ui/add_account_form.hpp"
#include "ui/palette.hpp"
#include "ui/startup_kit.hpp"
#include "ui/vault_forms.hpp"
#include "support/buffer_view.hpp"

namespace kestrel::ui {
namespace {

namespace look = startup_palette;
using test::expect_rows;
using test::look_at;
using test::rows;

// A screen held in memory. `frame()` builds a new Frame over the same buffer and picture list on
// each call, so everything drawn through any of those frames lands in `buffer`. The Screen must
// outlive the frames it hands out.
struct Screen {
  Screen(int width, int height) : buffer(tui::Rect{0, 0, width, height}) {}
  tui::Buffer buffer;
  std::vector<tui::Picture> pictures;
  tui::Frame frame() { return tui::Frame(buffer, pictures); }
};

// The box on the screen: from its top-left corner to its right and bottom corners.
tui::Rect box_on(const tui::Buffer& buf) {
  // Scans row by row and returns the first "┌" found. From it, walks right to the first "┐" and
  // down to the first "└" in the same column. If no closing corner turns up, the walk stops at the
  // screen edge. Example: with the corner at (28, 9) and "┐" at x = 91, the width is 91 − 28 + 1 =
  // 64. Any later boxes are ignored, and a screen with no "┌" gives an empty Rect.
  const tui::Rect a = buf.area();
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (buf.at(x, y).symbol != "┌") continue;
      int right = x;
      while (right + 1 < a.width && buf.at(right, y).symbol != "┐") ++right;
      int bottom = y;
      while (bottom + 1 < a.height && buf.at(x, bottom).symbol != "└") ++bottom;
      return {x, y, right - x + 1, bottom - y + 1};
    }
  return {};
}

// Worked cases, using the 64 × 21 maximum. At 120 × 40 the box is centred at x = (120 − 64) / 2 =
// 28 and y = (40 − 21) / 2 = 9. At 69 × 24 the box is min(65, 64) × min(22, 21), and x = 5 / 2 = 2
// because the half cell is dropped.
TEST(DialogFrame, BoxSizeAndPlaceFollowTheScreenUpToTheDialogsMaximum) {
  struct Case {
    int width, height;
    tui::Rect box;
  };
  // Maximum 64 × 21, as the unlock form.
  const Case cases[] = {
      {120, 40, {28, 9, 64, 21}},  // large: the maximum, centred
      {60, 15, {2, 1, 56, 13}},    // small: W − 4 by H − 2
      {69, 24, {2, 1, 64, 21}},    // half cells dropped
  };
  for (const auto& c : cases) {
    Screen screen(c.width, c.height);
    auto frame = screen.frame();
    const tui::Rect content = dialog_frame(frame, dialog_box_size(frame.area(), 64, 21), " unlock vault ");
    EXPECT_EQ(box_on(screen.buffer), c.box) << c.width << "x" << c.height;
    // The content area lies inside the border with one extra blank column on each side: two
    // columns and one row in from the box's edges.
    EXPECT_EQ(content, (tui::Rect{c.box.x + 2, c.box.y + 1, c.box.width - 4, c.box.height - 2}));
    EXPECT_EQ(look_at(screen.buffer, 0, 0).bg, look::screen_bg) << "the screen behind the box";
    EXPECT_EQ(look_at(screen.buffer, c.box.x + 1, c.box.y + 1).bg, look::box_bg);
    const auto border = look_at(screen.buffer, c.box.x, c.box.y);
    EXPECT_EQ(border.fg, look::accent);
    EXPECT_TRUE(tui::has(border.modifiers, tui::Modifier::Bold));
    // The title sits right after the top-left corner and is followed by border line.
    EXPECT_NE(rows(screen.buffer)[static_cast<std::size_t>(c.box.y)].find("┌ unlock vault ─"), std::string::npos);
  }
  // A screen too small for any box leaves nothing drawn but the background.
  Screen tiny(3, 1);
  // A 3 × 1 screen cannot hold any box, so the returned content area is empty.
  auto frame = tiny.frame();
  EXPECT_TRUE(dialog_frame(frame, dialog_box_size(frame.area(), 64, 21), " x ").empty());
}

// The content area of the box on the screen as one line of words: the rows joined by blanks,
// runs of blanks collapsed.
std::string box_words(const tui::Buffer& buf) {
  // Rows whose words wrap are joined with one blank, so a sentence split over lines is found again
  // whole. A word cut in the middle would not match. Border rows are skipped, and so are the two
  // columns next to each side border. Leading blanks are dropped and repeated blanks collapsed,
  // but one trailing blank can remain.
  const tui::Rect box = box_on(buf);
  std::string words;
  for (int y = box.y + 1; y + 1 < box.bottom(); ++y) {
    std::string row;
    for (int x = box.x + 2; x + 2 < box.right(); ++x) row += buf.at(x, y).symbol;
    words += row + ' ';
  }
  std::string collapsed;
  for (char c : words)
    if (c != ' ' || (!collapsed.empty() && collapsed.back() != ' ')) collapsed += c;
  return collapsed;
}

// Down to a narrow screen, each dialog's texts wrap within the box, every word kept, and the box
// grows by the rows they take, so its hint line stays on its last content row.
TEST(DialogTexts, WrapWithinTheBoxAndTheBoxGrowsForThem) {
  // The error texts are long enough to wrap at the narrower widths.
  const std::string vault_error = "vault: cannot read the vault file: permission denied (os error 13)";
  app::FormState newpw;
  newpw.error = "password must be at least 6 chars";
  app::StartupForm unlock;
  unlock.error = vault_error;
  app::StartupForm add;
  add.error = "auth: https request failed: connect to 127.0.0.1:1: connection refused";
  const std::vector<AccountRow> accounts = {{"Tess", "tess"}};
  struct Case {
    const char* name;
    std::function<void(tui::Frame&)> draw;
    std::vector<std::string> texts;
    std::string hint;
  };
  const Case cases[] = {
      {"create vault", [&](tui::Frame& f) { draw_newpw(f, newpw, {}); },
       {"Set a master password — used to encrypt the saved tokens at rest.", *newpw.error}, "Esc quit"},
      {"unlock", [&](tui::Frame& f) { draw_unlock(f, unlock, 0); },
       {"Enter your master password to decrypt saved tokens.", vault_error}, "Esc / Ctrl-C quit"},
      {"picker", [&](tui::Frame& f) { draw_picker(f, accounts, {}); },
       {"Select an account or press a to add a new one."}, "q quit"},
      {"add account", [&](tui::Frame& f) { draw_add(f, add, {}); },
       {"⚠ selfbot — user-token automation violates Discord's ToS.", *add.error}, "Esc cancel"},
  };
  for (const auto& c : cases) {
    for (const int width : {120, 100, 80, 60, 50}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width) + " columns");
      // A height of 50 leaves room for the box to grow, so only the width limits each case.
      Screen screen(width, 50);
      auto frame = screen.frame();
      c.draw(frame);
      const std::string words = box_words(screen.buffer);
      for (const std::string& text : c.texts) EXPECT_NE(words.find(text), std::string::npos) << words;
      const tui::Rect box = box_on(screen.buffer);
      // The box's last row is its bottom border, so `bottom() - 2` is the last content row, where
      // the hint must stay however many rows the texts took.
      const std::string last = rows(screen.buffer)[static_cast<std::size_t>(box.bottom() - 2)];
      EXPECT_NE(last.find(c.hint), std::string::npos) << last;
    }
  }
}

// A text that fits takes its one row: the box keeps its largest size.
TEST(DialogTexts, ATextThatFitsKeepsTheBoxAtItsLargest) {
  // At 120 × 40 the unlock box keeps its 64 × 21 maximum at (28, 9).
  Screen screen(120, 40);
  auto frame = screen.frame();
  draw_unlock(frame, app::StartupForm{}, 0);
  EXPECT_EQ(box_on(screen.buffer), (tui::Rect{28, 9, 64, 21}));
  const auto all = rows(screen.buffer);
  // The description sits on row 16, seven rows below the box's top.
  EXPECT_NE(all[16].find("│ Enter your master password to decrypt saved tokens. "), std::string::npos) << all[16];
  // The row after the description is blank across the full 62 inner columns, which shows the text
  // took a single row.
  EXPECT_NE(all[17].find("│" + std::string(62, ' ') + "│"), std::string::npos) << all[18];
}

// Each dialog on a screen shorter than its full form takes the two-line logo and no blank rows,
// its fields, texts and hint line whole; below what that needs, one line asks for a larger
// terminal and nothing else is drawn.
TEST(DialogSizes, FullThenCompactThenOneLineAskingForMore) {
  // Full shows the block logo, Compact shows the two-line logo, and TooSmall draws no box, only a
  // one-line request.
  enum class Form { Full, Compact, TooSmall };
  // Fields of three characters: "abc" typed.
  app::FormState newpw;
  newpw.error = "passwords don't match";
  app::StartupForm unlock;
  unlock.error = "wrong password";
  app::StartupForm add;
  add.error = "invalid token";
  const std::vector<AccountRow> accounts = {{"Tess", "tess"}};
  struct Dialog {
    const char* name;
    std::function<void(tui::Frame&)> draw;
    std::vector<std::string> texts;  // besides the hint line, which ends with `hint`
    std::string hint;
    bool bullets;
  };
  // The number passed to each draw call is the length of what was typed. With 3, the field's
  // middle row should show "•••".
  const Dialog unlock_dialog{"unlock", [&](tui::Frame& f) { draw_unlock(f, unlock, 3); },
                             {"Master password", "wrong password"}, "Esc / Ctrl-C quit", true};
  const Dialog newpw_dialog{"create vault", [&](tui::Frame& f) { draw_newpw(f, newpw, {.password = 3}); },
                            {"Master password", "Confirm", "passwords don't match"}, "Esc quit", true};
  const Dialog picker_dialog{"picker", [&](tui::Frame& f) { draw_picker(f, accounts, {}); },
                             {"Tess", "@tess"}, "q quit", false};
  const Dialog add_dialog{"add account", [&](tui::Frame& f) { draw_add(f, add, {.token = 3}); }, {"Token", "invalid token"},
                          "Esc cancel", true};
  struct Case {
    const Dialog* dialog;
    int width, height;
    Form form;
  };
  const Case cases[] = {
      {&unlock_dialog, 120, 40, Form::Full},     {&unlock_dialog, 60, 15, Form::Compact},
      {&unlock_dialog, 60, 12, Form::TooSmall},  {&unlock_dialog, 39, 15, Form::TooSmall},
      {&newpw_dialog, 120, 40, Form::Full},      {&newpw_dialog, 60, 18, Form::Compact},
      {&newpw_dialog, 60, 15, Form::TooSmall},   {&picker_dialog, 60, 15, Form::Compact},
      {&picker_dialog, 48, 15, Form::TooSmall},  {&add_dialog, 60, 15, Form::Compact},
      {&add_dialog, 60, 9, Form::TooSmall},
  };
  // Each dialog is tried at sizes chosen around the limits where it switches form. For example,
  // the create-vault dialog is compact at 60 × 18 but too small at 60 × 15.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dialog->name) + " at " + std::to_string(c.width) + "x" + std::to_string(c.height));
    Screen screen(c.width, c.height);
    auto frame = screen.frame();
    c.dialog->draw(frame);
    const auto all = rows(screen.buffer);
    std::string text;
    for (const std::string& row : all) text += row + "\n";
    // When too small, exactly one row holds anything but blanks, and it is the middle row: row 6
    // of a 12-row screen.
    if (c.form == Form::TooSmall) {
      EXPECT_EQ(box_on(screen.buffer), tui::Rect{}) << text;
      int written = 0;
      for (const std::string& row : all) written += row.find_first_not_of(' ') != std::string::npos;
      EXPECT_EQ(written, 1) << text;
      EXPECT_NE(all[static_cast<std::size_t>(c.height / 2)].find("enlarge the terminal to "), std::string::npos) << text;
      continue;
    }
    const tui::Rect box = box_on(screen.buffer);
    ASSERT_FALSE(box.empty()) << text;
    EXPECT_NE(all[static_cast<std::size_t>(box.bottom() - 2)].find(c.dialog->hint), std::string::npos) << text;
    const std::string words = box_words(screen.buffer);
    for (const std::string& t : c.dialog->texts) EXPECT_NE(words.find(t), std::string::npos) << t << "\n" << text;
    if (c.dialog->bullets) {
      EXPECT_NE(text.find("•••"), std::string::npos) << "a field's middle row\n" << text;
    }
    // The "╶┬╴" glyphs come only from the block logo, and "▍ kestrel" only from the compact one.
    // Each case must therefore show exactly the logo of its form.
    EXPECT_EQ(text.find("╶┬╴") != std::string::npos, c.form == Form::Full) << text;
    EXPECT_EQ(text.find("▍ kestrel") != std::string::npos, c.form == Form::Compact) << text;
  }
}

// The block logo needs 21 columns and 4 rows. A fifth row adds the tagline, cut at the width. At
// 20 columns the compact name and tagline are centred instead, and a single row keeps only the
// name.
TEST(DrawLogo, FullFromTwentyOneColumnsAndFourRowsElseCompact) {
  struct Case {
    int width, height;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {21, 5, {"╷ ╷┌─┐┌─╴╶┬╴┌─┐┌─┐╷  ", "├┬┘├─┘└─┐ │ ├┬┘├─┘│  ", "╵╰╴└─╴╶─┘ ╵ ╵╰╴└─╴└─╴", "                     ",
               "terminal chat · accou"}},
      {21, 4, {"╷ ╷┌─┐┌─╴╶┬╴┌─┐┌─┐╷  ", "├┬┘├─┘└─┐ │ ├┬┘├─┘│  ", "╵╰╴└─╴╶─┘ ╵ ╵╰╴└─╴└─╴", "                     "}},
      {20, 5, {"     ▍ kestrel      ", "   terminal chat    ", "                    ", "                    ",
               "                    "}},
      {25, 3, {"        ▍ kestrel        ", "      terminal chat      ", "                         "}},
      {12, 1, {" ▍ kestrel  "}},
  };
  for (const auto& c : cases) {
    Screen screen(c.width, c.height);
    draw_logo(screen.buffer, screen.buffer.area());
    expect_rows(screen.buffer, c.rows);
  }
  Screen full(30, 5);
  draw_logo(full.buffer, full.buffer.area());
  // Each row of the block logo takes its own colour from `logo_rows`, and the tagline is italic
  // and muted.
  EXPECT_EQ(look_at(full.buffer, 4, 0), (test::Look{look::logo_rows[0], tui::Color::reset(), tui::Modifier::Bold}));
  EXPECT_EQ(look_at(full.buffer, 4, 2).fg, look::logo_rows[2]);
  EXPECT_TRUE(tui::has(look_at(full.buffer, 5, 4).modifiers, tui::Modifier::Italic));
  EXPECT_EQ(look_at(full.buffer, 5, 4).fg, look::muted);
}

// A field 8 wide has 6 inner cells. Each Unicode scalar value becomes one bullet, so "é€" gives 2
// and "e" followed by a combining mark also gives 2. The cursor "▏" follows the bullets only when
// focused and when a cell is left over. Text longer than 6 is cut at 6 bullets.
TEST(MaskedInput, OneBulletPerScalarValueAndTheCursorOnlyWhenFocused) {
  struct Case {
    const char* name;
    std::string text;
    bool focused;
    int width;
    std::string middle;
  };
  const Case cases[] = {
      {"empty", "", false, 8, "│      │"},
      {"empty and focused: the cursor alone", "", true, 8, "│▏     │"},
      {"two multi-byte characters: two bullets", "é€", true, 8, "│••▏   │"},
      {"a combining mark counts as its own value", "e\u0301", false, 8, "│••    │"},
      {"full: the cursor does not fit", "123456", true, 8, "│••••••│"},
      {"longer than the field: cut", "1234567890", true, 8, "│••••••│"},
  };
  for (const auto& c : cases) {
    Screen screen(c.width, 3);
    screen.frame().render(masked_input(c.text, c.focused), screen.buffer.area());
    EXPECT_EQ(rows(screen.buffer)[1], c.middle) << c.name;
    // No character of the typed text may appear anywhere on the screen, borders included.
    for (const auto& row : rows(screen.buffer)) EXPECT_EQ(row.find_first_of("0123456789e"), std::string::npos) << c.name;
    const auto border = look_at(screen.buffer, 0, 0);
    EXPECT_EQ(border.fg, c.focused ? look::accent : look::muted) << c.name;
    EXPECT_EQ(tui::has(border.modifiers, tui::Modifier::Bold), c.focused) << c.name;
    EXPECT_EQ(look_at(screen.buffer, 1, 1).bg, look::screen_bg) << c.name;
  }
}

// The box width is the message length plus 6, at least 20 and at most W − 4. 5 characters give 20,
// so x = (80 − 20) / 2 = 30. 40 characters give 46, so x = 17. On a 30-column screen the width is
// 26 and the message wraps. A one-line box is 5 rows, centred at y = (24 − 5) / 2 = 9.
TEST(ErrorBox, WidthFollowsTheMessageBetweenTwentyAndTheScreenAndTheMessageWraps) {
  struct Case {
    const char* name;
    int width, height;
    std::string message;
    tui::Rect box;
    std::string message_row;  // inside the borders
  };
  const Case cases[] = {
      {"short message: 20 wide", 80, 24, "abcde", {30, 9, 20, 5}, "      abcde       "},
      {"40 characters: 46 wide", 80, 24, std::string(40, 'm'), {17, 9, 46, 5}, "  " + std::string(40, 'm') + "  "},
      {"narrow screen: W − 4 and the message wrapped", 30, 24, std::string(40, 'm'), {2, 9, 26, 6},
       " " + std::string(22, 'm') + " "},
      {"screen of 4 rows: 4 rows", 80, 4, "abcde", {30, 0, 20, 4}, "      abcde       "},
      {"screen below 24 columns: W − 4 wins over 20", 22, 10, "abcde", {2, 2, 18, 5}, "     abcde      "},
  };
  for (const auto& c : cases) {
    Screen screen(c.width, c.height);
    auto frame = screen.frame();
    draw_error_box(frame, c.message);
    EXPECT_EQ(box_on(screen.buffer), c.box) << c.name;
    const std::string row = rows(screen.buffer)[static_cast<std::size_t>(c.box.y + 1)];
    EXPECT_NE(row.find("│" + c.message_row + "│"), std::string::npos) << c.name << ": " << row;
    EXPECT_EQ(look_at(screen.buffer, c.box.x, c.box.y).fg, look::error_red) << c.name;
    // Unlike `dialog_frame`, the error box leaves the screen behind it unpainted, so cell (0, 0)
    // keeps the default look.
    EXPECT_EQ(look_at(screen.buffer, 0, 0), (test::Look{})) << c.name << ": nothing but the box is painted";
  }
  Screen wrapped(40, 24);
  auto wrapped_frame = wrapped.frame();
  // The 53-character message is too long for the 36-wide box (40 − 4), so it wraps onto two lines.
  // That makes the box 6 rows.
  draw_error_box(wrapped_frame, "auth failed: https request failed: connection refused");
  EXPECT_EQ(box_on(wrapped.buffer), (tui::Rect{2, 9, 36, 6})) << "a row more for the second line";
  EXPECT_EQ(rows(wrapped.buffer)[10], "  │    auth failed: https request    │  ");
  EXPECT_EQ(rows(wrapped.buffer)[11], "  │    failed: connection refused    │  ");

  Screen screen(80, 24);
  auto frame = screen.frame();
  // 19 characters plus 6 give a width of 25, exactly the length of the title and its corners, so
  // the title fits uncut.
  draw_error_box(frame, std::string(19, 'x'));  // a box of 25: just room for the title
  EXPECT_NE(rows(screen.buffer)[9].find("┌ error · press any key ┐"), std::string::npos) << rows(screen.buffer)[9];
}

// Accounts acct0, acct1, … with the user name u, their labels kept in `labels`.
std::vector<AccountRow> numbered(std::size_t count, std::vector<std::string>& labels) {
  // Labels are appended to whatever `labels` already holds, and each row is built from them, so
  // callers pass a new, empty vector.
  for (std::size_t i = 0; i < count; ++i) labels.push_back("acct" + std::to_string(i));
  std::vector<AccountRow> rows;
  for (const std::string& label : labels) rows.push_back({label, "u"});
  return rows;
}

TEST(DrawPicker, HeightRule) {
  struct Case {
    std::size_t accounts;
    int screen_height;
    int box_height;
  };
  // Each case is (accounts, screen height, expected box height). A 2-row screen gets no box at
  // all.
  const Case cases[] = {{2, 30, 18}, {20, 40, 33}, {2, 15, 13}, {1, 2, 0}, {40, 100, 53}};
  for (const auto& c : cases) {
    EXPECT_EQ(picker_height(c.accounts, c.screen_height), c.box_height) << c.accounts << " on " << c.screen_height;
    Screen screen(80, c.screen_height);
    auto frame = screen.frame();
    std::vector<std::string> labels;
    draw_picker(frame, numbered(c.accounts, labels), {});
    int rows = 0;
    // Every row of the box holds a border glyph, so counting those rows gives the box's drawn
    // height. That count is checked against `picker_height`.
    for (const auto& row : test::rows(screen.buffer)) rows += row.find_first_of("│┌└") != std::string::npos;
    EXPECT_EQ(rows, c.box_height) << c.accounts << " on " << c.screen_height;
  }
}

TEST(DrawPicker, RowsPadTheLabelAndTheListScrollsToTheSelection) {
  const std::string long_label(30, 'L');
  // Each case is given as a whole 80-column row: five columns of margin, then "│ ", content padded
  // to 66 scalar values, then " │". That adds up to 5 + 2 + 66 + 2 + 5 = 80.
  const std::vector<AccountRow> accounts = {{"Ünïcode", "uni"}, {long_label, "long"}, {"Third", "third"},
                                            {"Fourth", "fourth"}};
  const auto in_box = [](std::string content) {
    content.append(66 - text::scalar_count(content), ' ');
    return "     │ " + content + " │     ";
  };
  // Labels are padded to 28 scalar values before " @user": 7 + 21 for "Ünïcode", 5 + 23 for
  // "Third", 6 + 22 for "Fourth". The 30-character label exceeds that width and pushes its user
  // name right instead of being cut.
  const std::string unicode = in_box(" Ünïcode" + std::string(21, ' ') + " @uni");
  const std::string longer = in_box(" " + std::string(30, 'L') + " @long");
  const std::string third = in_box(" Third" + std::string(23, ' ') + " @third");
  const std::string fourth = in_box(" Fourth" + std::string(22, ' ') + " @fourth");
  struct Case {
    std::size_t selected;
    std::vector<std::string> list;
  } cases[] = {{0, {unicode, longer, third}}, {2, {longer, third, fourth}}, {3, {longer, third, fourth}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected);
    Screen screen(80, 17);  // box 70 × 15: a list of 3 rows
    auto frame = screen.frame();
    draw_picker(frame, accounts, {c.selected, true});
    const auto rows = test::rows(screen.buffer);
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 10, rows.begin() + 13), c.list);
    // With the second field of the selection state set, the row below the list shows the delete
    // confirmation.
    EXPECT_NE(rows[13].find(" delete account?  y yes  n cancel"), std::string::npos) << rows[13];
    EXPECT_NE(rows[14].find("Enter sign in   a add   d delete   q quit"), std::string::npos) << rows[14];
  }
}

// On a small screen every account can still be selected where it can be seen.
TEST(DrawPicker, OnASmallScreenTheSelectedAccountIsShownSelected) {
  const std::vector<AccountRow> accounts = {{"one", "u1"}, {"two", "u2"}, {"three", "u3"}, {"four", "u4"}};
  // On a 50 × 12 screen each account in turn is selected. Its "@name" must appear on screen, and
  // its first cell must carry the accent background.
  for (std::size_t selected = 0; selected < accounts.size(); ++selected) {
    SCOPED_TRACE(selected);
    Screen screen(50, 12);
    auto frame = screen.frame();
    draw_picker(frame, accounts, {selected, false});
    const auto rows = test::rows(screen.buffer);
    const std::string wanted = "@" + std::string(accounts[selected].username);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(wanted) != std::string::npos; });
    ASSERT_NE(row, rows.end()) << "not on screen";
    const int y = static_cast<int>(row - rows.begin());
    // The column is counted in scalar values, not bytes, because the box-drawing characters before
    // the name take several bytes each.
    const int x = static_cast<int>(text::scalar_count(row->substr(0, row->find(wanted))));
    EXPECT_EQ(test::look_at(screen.buffer, x, y).bg, palette::accent) << *row;
  }
}

TEST(DrawAuthing, TheSpinnerFrameFollowsTheTickInACentredBox) {
  struct Case {
    std::size_t tick;
    std::string row;
  };
  // A tick of 11 shows the same frame as 1, so the spinner's frames repeat every ten ticks.
  const Case cases[] = {{0, "│  ⠋ signing in…  │"}, {1, "│  ⠙ signing in…  │"}, {11, "│  ⠙ signing in…  │"}};
  for (const auto& c : cases) {
    Screen screen(40, 7);
    draw_authing(screen.buffer, screen.buffer.area(), c.tick);
    const auto all = rows(screen.buffer);
    // The 19 × 3 box is centred: x = (40 − 19) / 2 = 10 and y = (7 − 3) / 2 = 2.
    EXPECT_EQ(box_on(screen.buffer), (tui::Rect{10, 2, 19, 3})) << c.tick;
    EXPECT_NE(all[3].find(c.row), std::string::npos) << c.tick << ": " << all[3];
    EXPECT_EQ(look_at(screen.buffer, 0, 0).bg, look::screen_bg);
    // Unlike the dialog frame's border, this box's border is not bold.
    EXPECT_FALSE(tui::has(look_at(screen.buffer, 10, 2).modifiers, tui::Modifier::Bold));
  }
}

}  // namespace
}  // namespace kestrel::ui
