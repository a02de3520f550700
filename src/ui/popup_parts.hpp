#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/style.hpp"
#include "platform/tui/styled_text.hpp"
#include "ui/palette.hpp"

// Pieces every centred popup is built from: its frame, its hint row and its text fields.
namespace kestrel::ui {

// How a popup's frame looks; most popups differ only in the border colour.
struct PopupLook {
  tui::Color border = palette::accent;
  bool bold_border = true;
  tui::Color background = palette::pane_bg;
  tui::Color title = palette::white;
};

// The frame of every popup: clears `box`, draws its plain border over its background with
// `title` (bold) in the upper border, and returns the content area (less the border rows and
// two columns a side). Nothing is drawn in an empty box.
tui::Rect draw_popup_frame(tui::Rect box, std::string_view title, const PopupLook& look, tui::Buffer& buf);

// A hint row from alternating pieces, key first: keys bold white, words muted. The pieces keep
// their own blanks.
tui::Line hint_pieces(std::initializer_list<std::string_view> pieces);

// What a one-row text field `width` columns wide shows while typing: as much of the end of the
// text as fits before the cursor (whole clusters only, so the newest typing stays in view), in
// the text colour, and the cursor in `cursor`.
tui::Line typed_line(std::string_view text, int width, tui::Color cursor = palette::text);

// The rows of a wrapped text field `width` columns wide while typing: the wrapped lines in the
// text colour and the cursor after the last, on a row of its own when that one is full.
std::vector<tui::Line> typed_rows(const std::vector<std::string>& wrapped, int width);

// The last rows of `rows` that fit `height`: a field taller than its box keeps its cursor in view.
std::vector<tui::Line> last_rows(std::vector<tui::Line> rows, int height);

// The spinner frame and a blank in accent, then `label` in muted.
tui::Line busy_line(std::size_t tick, std::string_view label);

// A 3-row text field: plain accent borders on the composer background, an optional title, and
// `content` on its middle row.
void draw_text_field(tui::Rect area, const tui::Line& content, tui::Buffer& buf, const tui::Line* title = nullptr);

// `text` in `style` word-wrapped within `width` columns (as wrap_keeping_blanks, by display
// width, less the blanks where a row breaks), `lead` starting the first row and later rows
// indented as far, so the text keeps its column. At least one row; the text is made
// terminal-safe first, so it is measured as it is drawn.
std::vector<tui::Line> wrapped_lines(std::string_view text, tui::Style style, int width, const tui::Span& lead = {});

// A popup's error shown whole: wrapped_lines of it within `width` columns; none without an
// error. A popup grows by the rows past the first, so that nothing is cut at its border.
std::vector<tui::Line> error_rows(const std::optional<std::string>& error, tui::Style style, int width);

// The rows of `lines` past the first: what a popup laid out for one row of it grows by.
int rows_past_first(const std::vector<tui::Line>& lines);

// One line per row of `area`, from its top, cut at its right edge and bottom.
void draw_lines(const std::vector<tui::Line>& lines, tui::Rect area, tui::Buffer& buf);

// Draws `line` centred on the first row of `area`.
void draw_centred(tui::Rect area, tui::Line line, tui::Buffer& buf);

}  // namespace kestrel::ui
