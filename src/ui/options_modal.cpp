/*
 * Draws the account's options popup: a 70 by 18 frame fitted to the screen, a note row, one row
 * per option built by option_row, a blank row, a Close button and a centred hint row at the
 * bottom. The highlighted row is the index held in app.options_modal. That index must be set
 * before this runs, and it may point at an option or at the Close row that app::close_row gives.
 * Each option's value text comes from its own value function over app.settings, so the popup shows
 * the current settings of the active session.
 */
#include "ui/options_modal.hpp"

#include <string>
#include <utility>
#include <vector>

#include "platform/text/utf8.hpp"
#include "platform/tui/layout.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {
namespace {

// Labels shorter than this many characters are padded so every value starts in the same column; a
// longer label is kept whole and pushes its value right.
constexpr std::size_t label_column = 28;

// Unselected rows get two blanks in place of the bar, so labels start in the same column whether
// or not their row is selected.
tui::Span marker(bool selected) {
  return selected ? tui::Span("▎ ", tui::fg(palette::accent).bold()) : tui::Span("  ");
}

}  // namespace

tui::Line option_row(std::size_t selected, std::string_view label, std::string_view value, std::size_t index) {
  const bool on = selected == index;
  std::string padded(label);
  const std::size_t count = text::scalar_count(label);
  // Padding counts Unicode scalars, not bytes: a 12-character label gets 16 blanks, so its value
  // starts 28 characters after the marker.
  if (count < label_column) padded.append(label_column - count, ' ');
  return tui::Line{marker(on), tui::Span(std::move(padded), on ? tui::fg(palette::white).bold() : tui::fg(palette::text)),
                   tui::Span(value, tui::fg(palette::accent).bold())};
}

void draw_options_modal(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  draw_options_popup(app, app::option_rows(), screen, buf);
}

void draw_options_popup(const app::App& app, app::OptionRows options, tui::Rect screen, tui::Buffer& buf) {
  const tui::Rect inner =
      draw_popup_frame(popup_area(screen, 70, 18), " options · this session ", {palette::accent}, buf);
  if (inner.empty()) return;
  // Dereferences the optional selection, so this must only run while the options modal is open.
  const std::size_t selected = *app.options_modal;
  using tui::Constraint;
  // The note, a row per option, a blank, the close button, the space left, the hints.
  std::vector<Constraint> heights{Constraint::length(2)};
  // One height-1 row per option after the 2-row note, so option i lands in rows[1 + i].
  heights.insert(heights.end(), options.size(), Constraint::length(1));
  // The min(0) row absorbs the spare height, so the hints stay on the bottom row; with 3 options
  // the Close button is rows[5].
  heights.insert(heights.end(), {Constraint::length(1), Constraint::length(1), Constraint::min(0), Constraint::length(1)});
  const auto rows = tui::Layout(tui::Layout::Direction::Vertical, std::move(heights)).split(inner);
  buf.set_string(rows[0].x, rows[0].y,
                 "Settings are per-account; switching sessions swaps them. j/k to move, Space/Enter to toggle.",
                 tui::fg(palette::muted), rows[0].width);
  for (std::size_t i = 0; i < options.size(); ++i) {
    const tui::Rect row = rows[1 + i];
    buf.set_line(row.x, row.y, option_row(selected, options[i].label, options[i].value(app.settings), i), row.width);
  }
  // Close is selected when the index is one past the option rows as close_row reports it, so j/k
  // can move onto it like another row.
  const bool close_on = selected == app::close_row(options);
  const tui::Style close_style = close_on ? tui::fg(palette::white).background(palette::red).bold()
                                          : tui::fg(palette::text).background(palette::button_bg).bold();
  const tui::Rect close = rows[options.size() + 2];
  buf.set_line(close.x, close.y, tui::Line{marker(close_on), tui::Span("  Close  ", close_style)}, close.width);
  draw_centred(rows.back(),
               hint_pieces({"Ctrl-O ", "toggle modal   ", "j/k ", "nav   ", "Space/Enter ", "toggle   ", "Esc ",
                            "close"}),
               buf);
}

}  // namespace kestrel::ui
