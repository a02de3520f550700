/*
 * Shared drawing kit for the start-up dialogs. It sizes a centred box against the screen, picks a
 * full, compact or too-small layout, and draws the logo, wrapped texts, hint lines, a masked field
 * and an error box. A dialog first passes its needs to dialog_fit. On TooSmall it draws only the
 * request to enlarge the terminal. Otherwise dialog_frame paints the background and the box and
 * returns the content area, which a vertical layout splits into rows. draw_one_field_form runs
 * this whole path for a form with one field.
 */
#include "ui/startup_kit.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "platform/text/graphemes.hpp"
#include "platform/text/utf8.hpp"
#include "platform/tui/block.hpp"
#include "platform/tui/layout.hpp"
#include "platform/tui/paragraph.hpp"
#include "ui/glyphs.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {
namespace {

namespace look = startup_palette;
using tui::Constraint;

// The block letters of the name, three rows of three columns per letter.
constexpr std::array<std::string_view, 3> logo_letters = {
    "╷ ╷┌─┐┌─╴╶┬╴┌─┐┌─┐╷  ",
    "├┬┘├─┘└─┐ │ ├┬┘├─┘│  ",
    "╵╰╴└─╴╶─┘ ╵ ╵╰╴└─╴└─╴",
};
constexpr std::string_view tagline = "terminal chat · accounts sealed in a vault";
constexpr std::string_view short_tagline = "terminal chat";
// The full logo is seven letters of three columns each. Below either bound, logo_lines falls back
// to the two-line form.
constexpr int full_logo_width = 21;
constexpr int full_logo_height = 4;

// The rows a dialog gives its logo, in full and compact.
constexpr int full_logo_rows = 5;
// Full is the three letter rows, a blank row and the tagline; compact is the name line and the
// short tagline.
constexpr int compact_logo_rows = 2;
// What a box takes around its content (a border and a blank column a side, a border row above
// and below) and the least it leaves of the screen around it (W − 4, H − 2).
constexpr tui::Size dialog_chrome{4 + 4, 2 + 2};


// The form is chosen from the area alone, so the caller's row allotment decides it: with
// logo_rows(Compact) = 2 the area is under 4 rows, and the two-line form is drawn.
std::vector<tui::Line> logo_lines(tui::Rect area) {
  const tui::Style tag = tui::fg(look::muted).italic();
  if (area.width < full_logo_width || area.height < full_logo_height) {
    return {tui::Line(tui::Span("▍ kestrel", tui::fg(look::accent).bold())), tui::Line(tui::Span(short_tagline, tag))};
  }
  std::vector<tui::Line> lines;
  for (std::size_t row = 0; row < logo_letters.size(); ++row)
    lines.emplace_back(tui::Span(logo_letters[row], tui::fg(look::logo_rows[row]).bold()));
  lines.emplace_back();
  lines.emplace_back(tui::Span(tagline, tag));
  return lines;
}

// Reserves three bytes per bullet, the UTF-8 length of "•"; count is a number of characters, not
// bytes.
std::string bullet_run(std::size_t count) {
  std::string bullets;
  bullets.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i) bullets += "•";
  return bullets;
}

}  // namespace

tui::Size dialog_box_size(tui::Rect screen, int max_width, int max_height) {
  return {fit_side(screen.width, max_width), fit_side(screen.height, {max_height, 0, 1})};
}

// Builds a zero-height rectangle of the box's width only to ask popup_content for its inner width;
// the height cap passed is 0 because only the width is used.
int dialog_content_width(tui::Rect screen, int max_width) {
  return popup_content({0, 0, dialog_box_size(screen, max_width, 0).width, 0}).width;
}

DialogText::DialogText(std::string_view text, tui::Style style, int width, const tui::Span& lead)
    : lines(wrapped_lines(text, style, width, lead)) {}

// With no error the text is empty, which still yields the single row the layout reserves for the
// status, so the form does not change height.
DialogText error_text(const std::optional<std::string>& error, int width) {
  return DialogText(error.value_or(""), tui::fg(look::error_red).bold(), width);
}

void draw_text(tui::Frame& frame, tui::Rect area, const DialogText& text) {
  draw_lines(text.lines, area, frame.buffer());
}

tui::Rect dialog_frame(tui::Frame& frame, tui::Size box, std::string_view title) {
  const tui::Rect screen = frame.area();
  // The whole screen is painted first, so nothing drawn in an earlier frame shows around the box.
  frame.render(tui::Block::plain().style(tui::bg(look::screen_bg)), screen);
  const tui::Rect area = centered(screen, box.width, box.height);
  return draw_popup_frame(area, title, {look::accent}, frame.buffer());
}

void draw_row(tui::Frame& frame, tui::Rect row, tui::Line line) {
  frame.render(tui::Paragraph(tui::Text(std::move(line))), row);
}

tui::Line hint_line(std::initializer_list<std::string_view> pieces) { return hint_pieces(pieces); }

void draw_hints(tui::Frame& frame, tui::Rect row, const tui::Line& hints) {
  draw_centred(row, hints, frame.buffer());
}

// Width is checked before height, so a narrow screen is TooSmall at any height. Example: needs
// {30, 9, 3} on 80×20 pass 80 ≥ 38. Room is 16, which is below 5+3+9 = 17 but at least 2+9 = 11,
// so the result is Compact.
DialogFit dialog_fit(tui::Rect screen, const DialogNeeds& needs) {
  if (screen.width < needs.width + dialog_chrome.width) return DialogFit::TooSmall;
  const int room = screen.height - dialog_chrome.height;
  if (room >= full_logo_rows + needs.blank_rows + needs.rows) return DialogFit::Full;
  if (room >= compact_logo_rows + needs.rows) return DialogFit::Compact;
  return DialogFit::TooSmall;
}

int logo_rows(DialogFit fit) { return fit == DialogFit::Full ? full_logo_rows : compact_logo_rows; }

int blank_rows(DialogFit fit) { return fit == DialogFit::Full ? 1 : 0; }

void draw_too_small(tui::Frame& frame, const DialogNeeds& needs) {
  const tui::Rect screen = frame.area();
  frame.render(tui::Block::plain().style(tui::bg(look::screen_bg)), screen);
  // The size asked for is the compact form's: needs {30, 9} give 30+8 = 38 columns by 2+9+4 = 15
  // rows.
  const int width = needs.width + dialog_chrome.width;
  const int height = compact_logo_rows + needs.rows + dialog_chrome.height;
  const std::string ask = fmt::format("enlarge the terminal to {}×{}", width, height);
  // A one-row strip at mid-height; the min keeps it at zero rows on a zero-height screen.
  const tui::Rect middle{screen.x, screen.y + screen.height / 2, screen.width, std::min(screen.height, 1)};
  draw_centred(middle, tui::Line(tui::Span(ask, tui::fg(look::text))), frame.buffer());
}

void draw_logo(tui::Buffer& buf, tui::Rect area) {
  tui::Paragraph(tui::Text(logo_lines(area))).alignment(tui::Alignment::Center).render(area, buf);
}

void MaskedInput::render(tui::Rect area, tui::Buffer& buf) const {
  if (area.empty()) return;
  // Focus shows in the border (accent and bold) and in the content: only the focused field gets
  // bullets_line with its cursor.
  const tui::Style border = focused_ ? tui::fg(look::accent).bold() : tui::fg(look::muted).not_bold();
  const auto block = tui::Block::bordered().style(tui::bg(look::screen_bg)).border_style(border);
  block.render(area, buf);
  const tui::Rect inner = block.inner(area);
  if (inner.empty()) return;
  std::string bullets = bullet_run(characters_);
  const tui::Line content = focused_ ? bullets_line(characters_) : tui::Line(tui::Span(bullets, tui::fg(look::text)));
  buf.set_line(inner.x, inner.y, content, inner.width);
}

// One bullet per Unicode scalar, so a multi-byte character still shows as a single bullet.
MaskedInput masked_input(std::string_view text, bool focused) { return MaskedInput(text::scalar_count(text), focused); }

// Bullets say only how many characters there are: a run wider than its field is cut at the
// edge, cursor and all, rather than scrolled.
tui::Line bullets_line(std::size_t count) {
  // The width of int max lets typed_line keep the whole run; cutting happens where set_line meets
  // the field edge.
  return typed_line(bullet_run(count), std::numeric_limits<int>::max());
}

void draw_field(tui::Frame& frame, tui::Rect area, const tui::Line& content) {
  draw_text_field(area, content, frame.buffer());
}

void draw_one_field_form(tui::Frame& frame, const OneFieldForm& form) {
  // text, label, field, status, hints; blank rows after the logo, the text and the field
  const DialogNeeds needs{static_cast<int>(form.hints.width()), form.text.rows() + 4 + form.status.rows() + 1, 3};
  // The rows needed are the text rows, the label (1), the field (3), the status rows and the hints
  // (1), hence the 4 and the 1. Three blank rows match the three gap constraints below.
  const DialogFit fit = dialog_fit(frame.area(), needs);
  // TooSmall draws only the request to enlarge the terminal and returns, so no part of the form
  // appears.
  if (fit == DialogFit::TooSmall) return draw_too_small(frame, needs);
  const int gap = blank_rows(fit);
  // The box grows by the rows each text wraps beyond its first: a 3-row text and a 1-row status
  // add 2 to box.height.
  const int height = form.box.height + form.text.extra_rows() + form.status.extra_rows();
  const tui::Rect content = dialog_frame(frame, dialog_box_size(frame.area(), form.box.width, height), form.title);
  // The row order is logo, gap, text plus gap, label, field, gap, status, free space, hints.
  // min(0) takes the spare height, so the hints sit on the bottom row; rows 1, 5 and 7 stay blank.
  const auto rows = tui::Layout::vertical({Constraint::length(logo_rows(fit)), Constraint::length(gap),
                                           Constraint::length(form.text.rows() + gap), Constraint::length(1),
                                           Constraint::length(3), Constraint::length(gap),
                                           Constraint::length(form.status.rows()), Constraint::min(0),
                                           Constraint::length(1)})
                        .split(content);
  draw_logo(frame.buffer(), rows[0]);
  draw_text(frame, rows[2], form.text);
  draw_row(frame, rows[3], form.label);
  draw_field(frame, rows[4], form.field);
  draw_text(frame, rows[6], form.status);
  draw_hints(frame, rows[8], form.hints);
}

// The message keeps a blank column on either side of it inside the borders.
void draw_error_box(tui::Frame& frame, std::string_view message) {
  const tui::Rect screen = frame.area();
  // Example: a 30-column message asks for 36 columns and, when the screen allows that, wraps at
  // 32. A short message still gets 20 columns.
  const int wanted = std::max(static_cast<int>(text::display_width(message)) + 6, 20);
  const int width = fit_side(screen.width, wanted);
  const DialogText text(message, tui::fg(look::text), width - 4);
  // A one-line message makes a 5-row box; each further wrapped row adds one.
  const tui::Rect box = popup_area(screen, width, {5 + text.extra_rows(), 0, 0});
  draw_popup_frame(box, " error · press any key ", {look::error_red}, frame.buffer());
  // shrunk(1, 1) keeps the text inside the border.
  tui::Paragraph(tui::Text(text.lines)).alignment(tui::Alignment::Center).render(box.shrunk(1, 1), frame.buffer());
}

}  // namespace kestrel::ui
