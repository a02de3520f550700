/*
 * Draws the start-up account picker and the signing-in box. draw_picker wraps the instructions, or
 * an amber notice, to the dialog width, asks dialog_fit whether the screen holds the dialog, and
 * either draws the too-small notice or splits the box into logo, gap, intro, scrolling list,
 * optional delete question and hints. Each account becomes one row with its label padded to a
 * fixed column, then its user name, and the selected row takes the selected style.
 */
#include "ui/account_picker.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/text/utf8.hpp"
#include "platform/tui/block.hpp"
#include "platform/tui/layout.hpp"
#include "platform/tui/paragraph.hpp"
#include "ui/glyphs.hpp"
#include "ui/list_window.hpp"
#include "ui/not_saved_tag.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"
#include "ui/startup_kit.hpp"

namespace kestrel::ui {
namespace {

namespace look = startup_palette;
using tui::Constraint;
using tui::Span;

// Labels shorter than this many scalars are padded with spaces so the @names line up; a longer
// label pushes its @name right instead.
constexpr std::size_t label_column = 28;  // scalar values, before the user name
constexpr int picker_width = 70;
constexpr std::string_view picker_intro = "Select an account or press a to add a new one.";

tui::Line account_row(const AccountRow& account, bool selected) {
  std::string text = " " + std::string(account.label);
  const std::size_t count = text::scalar_count(account.label);
  if (count < label_column) text.append(label_column - count, ' ');
  text += " @" + std::string(account.username);
  tui::Line row(Span(std::move(text), selected ? palette::selected_row : tui::fg(look::text)));
  if (account.unsaved) add_not_saved_tag(row);
  return row;
}

tui::Line delete_question() {
  const tui::Style key = tui::fg(look::white).bold();
  const tui::Style word = tui::fg(look::muted);
  return tui::Line{Span(" delete account? ", tui::fg(look::error_red).bold()), Span(" "), Span("y", key),
                   Span(" yes  ", word), Span("n", key), Span(" cancel", word)};
}

}  // namespace

int picker_height(std::size_t accounts, int screen_height, int intro_rows) {
  // The cap keeps the int cast and the +13 below from overflowing; e.g. 3 accounts with one intro
  // row give max(16, 18) + 0 = 18 rows and 10 accounts give 23, then passed to fit_side with the
  // screen height.
  const int rows = static_cast<int>(std::min<std::size_t>(accounts, 10000));  // more never fit anyway
  return fit_side(screen_height, {std::max(rows + 13, 18) + std::max(intro_rows - 1, 0), 0, 1});
}

void draw_picker(tui::Frame& frame, std::span<const AccountRow> accounts, const app::PickerState& picker,
                 std::string_view notice) {
  const tui::Rect screen = frame.area();
  const int width = dialog_content_width(screen, picker_width);
  const DialogText intro = notice.empty() ? DialogText(picker_intro, tui::fg(look::muted), width)
                                          : DialogText(notice, tui::fg(look::warning_amber), width);
  const tui::Line hints = hint_line({"Enter ", "sign in   ", "a ", "add   ", "d ", "delete   ", "q ", "quit"});
  // One row for the delete question only while it is asked; otherwise its layout row has length
  // zero.
  const int question = picker.asking_delete ? 1 : 0;
  // intro, three rows of the list, the question, hints; blank rows after the logo and the intro
  const DialogNeeds needs{static_cast<int>(hints.width()), intro.rows() + 3 + question + 1, 2};
  const DialogFit fit = dialog_fit(screen, needs);
  if (fit == DialogFit::TooSmall) return draw_too_small(frame, needs);
  const int gap = blank_rows(fit);
  const tui::Size box{fit_side(screen.width, picker_width), picker_height(accounts.size(), screen.height, intro.rows())};
  const tui::Rect content = dialog_frame(frame, box, " choose account ");
  const auto rows = tui::Layout::vertical({Constraint::length(logo_rows(fit)), Constraint::length(gap),
                                           Constraint::length(intro.rows() + gap), Constraint::min(3),
                                           Constraint::length(question), Constraint::length(1)})
                        .split(content);
  draw_logo(frame.buffer(), rows[0]);
  draw_text(frame, rows[2], intro);
  // More accounts than rows: the list scrolls to keep the selected one in view.
  std::vector<tui::Line> lines;
  lines.reserve(accounts.size());
  // Every account gets a line, even those scrolled out of view; draw_window picks which of them to
  // show around picker.selected.
  for (std::size_t i = 0; i < accounts.size(); ++i) lines.push_back(account_row(accounts[i], i == picker.selected));
  draw_window(lines, picker.selected, rows[3], frame.buffer());
  if (picker.asking_delete) draw_row(frame, rows[4], delete_question());
  draw_hints(frame, rows[5], hints);
}

void draw_authing(tui::Buffer& buf, tui::Rect area, std::size_t tick) {
  tui::Block::plain().style(tui::bg(look::screen_bg)).render(area, buf);
  const std::string message = fmt::format("{} signing in…", spinner(tick));
  // The box is the message width plus six columns of margin but never wider than the area; its
  // height is three rows, or the area's height when that is less.
  const int width = std::min(static_cast<int>(text::scalar_count(message)) + 6, area.width);
  const tui::Rect box = centered(area, width, std::min(3, area.height));
  draw_popup_frame(box, "", {.border = look::accent, .bold_border = false, .background = look::box_bg}, buf);
  tui::Paragraph(tui::Text(tui::Line(Span(message, tui::fg(look::text).bold()))))
      .alignment(tui::Alignment::Center)
      .render(box.shrunk(1, 1), buf);
}

}  // namespace kestrel::ui
