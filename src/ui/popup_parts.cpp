/*
 * Builds the shared parts of centred popups and draws them into a tui::Buffer. draw_popup_frame
 * clears and borders a box and returns the content area that popup_content leaves inside it;
 * callers split that area and fill it. The line builders (hints, typed fields, wrapped text, error
 * rows, spinner) return tui::Line values that draw_lines, draw_centred or draw_text_field then
 * write out. None of them keeps state between calls.
 */
#include "ui/popup_parts.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/text/graphemes.hpp"
#include "platform/text/terminal_safe.hpp"
#include "platform/tui/block.hpp"
#include "platform/tui/paragraph.hpp"
#include "ui/glyphs.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/wrap.hpp"

namespace kestrel::ui {

tui::Rect draw_popup_frame(tui::Rect box, std::string_view title, const PopupLook& look, tui::Buffer& buf) {
  // An empty box yields an empty Rect, which is what callers test to stop drawing.
  if (box.empty()) return {};
  // Clearing first keeps whatever lay under the popup from showing through cells the block leaves
  // unpainted.
  tui::Clear{}.render(box, buf);
  tui::Style border = tui::fg(look.border);
  if (look.bold_border) border.bold();
  tui::Block::bordered()
      .style(tui::bg(look.background))
      .border_style(border)
      .title(tui::Span(title, tui::fg(look.title).bold()))
      .render(box, buf);
  return popup_content(box);
}

tui::Line hint_pieces(std::initializer_list<std::string_view> pieces) {
  tui::Line line;
  // Pieces alternate key, word, key, word: in {"Esc ", "close"} the first is styled as a key and
  // the second as a word.
  bool key = true;
  for (std::string_view piece : pieces) {
    line.spans.emplace_back(piece, key ? tui::fg(palette::white).bold() : tui::fg(palette::muted));
    key = !key;
  }
  return line;
}

tui::Line typed_line(std::string_view text, int width, tui::Color cursor) {
  // One column is kept for the cursor glyph, so the text gets width - 1 columns, never below zero.
  const auto room = static_cast<std::size_t>(std::max(width - 1, 0));
  return tui::Line{tui::Span(text.substr(text::fitting_tail_start(text, room)), tui::fg(palette::text)),
                   tui::Span(text_cursor, tui::fg(cursor))};
}

std::vector<tui::Line> typed_rows(const std::vector<std::string>& wrapped, int width) {
  std::vector<tui::Line> rows;
  rows.reserve(wrapped.size() + 1);
  for (const std::string& line : wrapped) rows.emplace_back(tui::Span(line, tui::fg(palette::text)));
  // A last line that fills the width leaves no column for the cursor: with width 10 and a
  // 10-column last line, the cursor goes on a new row.
  const bool full = !wrapped.empty() && text::display_width(wrapped.back()) >= static_cast<std::size_t>(std::max(width, 0));
  // With nothing wrapped, the field is a single row holding only the cursor.
  if (rows.empty() || full) rows.emplace_back();
  rows.back().spans.emplace_back(text_cursor, tui::fg(palette::text));
  return rows;
}

std::vector<tui::Line> last_rows(std::vector<tui::Line> rows, int height) {
  const auto keep = static_cast<std::size_t>(std::max(height, 0));
  // Drops rows from the front so the tail, where the cursor sits, is kept; a height of zero or
  // less keeps none.
  if (rows.size() > keep) rows.erase(rows.begin(), rows.end() - static_cast<long>(keep));
  return rows;
}

tui::Line busy_line(std::size_t tick, std::string_view label) {
  return tui::Line{tui::Span(fmt::format("{} ", spinner(tick)), tui::fg(palette::accent)),
                   tui::Span(label, tui::fg(palette::muted))};
}

void draw_text_field(tui::Rect area, const tui::Line& content, tui::Buffer& buf, const tui::Line* title) {
  if (area.empty()) return;
  auto block = tui::Block::bordered().style(tui::bg(palette::composer_bg)).border_style(tui::fg(palette::accent));
  if (title) block.title(*title);
  block.render(area, buf);
  const tui::Rect inner = block.inner(area);
  if (!inner.empty()) buf.set_line(inner.x, inner.y, content, inner.width);
}

std::vector<tui::Line> wrapped_lines(std::string_view text, tui::Style style, int width, const tui::Span& lead) {
  const std::string safe = text::terminal_safe(text);
  const std::size_t indent = text::display_width(lead.content);
  // At least one column, so wrapping still makes progress when the lead is as wide as the field or
  // wider.
  const auto room = static_cast<std::size_t>(std::max(width - static_cast<int>(indent), 1));
  std::vector<std::string_view> pieces;
  for_each_line_keeping_blanks(safe, room, [&](std::string_view piece) { pieces.push_back(piece); });
  std::vector<tui::Line> lines;
  lines.reserve(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string_view piece = pieces[i];
    // Only the last piece keeps its trailing blanks; an all-blank piece becomes empty because npos
    // + 1 wraps to 0.
    if (i + 1 < pieces.size()) piece = piece.substr(0, piece.find_last_not_of(' ') + 1);  // the blank at a break
    tui::Line line;
    // Later rows are indented by the lead's display width, so the wrapped text stays under the
    // first row's text.
    if (i > 0) line.spans.emplace_back(std::string(indent, ' '));
    else if (!lead.content.empty()) line.spans.push_back(lead);
    line.spans.emplace_back(piece, style);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<tui::Line> error_rows(const std::optional<std::string>& error, tui::Style style, int width) {
  if (!error) return {};
  return wrapped_lines(*error, style, width);
}

// Zero for no lines or one line; three lines give 2.
int rows_past_first(const std::vector<tui::Line>& lines) { return std::max(static_cast<int>(lines.size()) - 1, 0); }

void draw_lines(const std::vector<tui::Line>& lines, tui::Rect area, tui::Buffer& buf) {
  // Stops at whichever ends first, the area's height or the lines, so extra lines are cut and
  // missing ones leave rows untouched.
  for (int row = 0; row < area.height && row < static_cast<int>(lines.size()); ++row) {
    buf.set_line(area.x, area.y + row, lines[static_cast<std::size_t>(row)], area.width);
  }
}

void draw_centred(tui::Rect area, tui::Line line, tui::Buffer& buf) {
  tui::Paragraph(tui::Text(std::move(line))).alignment(tui::Alignment::Center).render(area, buf);
}

}  // namespace kestrel::ui
