#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/styled_text.hpp"
#include "platform/tui/surface.hpp"
#include "ui/palette.hpp"

// The look the start-up dialogs and the add-account dialog share.
namespace kestrel::ui::startup_palette {

inline constexpr tui::Color screen_bg = palette::composer_bg;  // behind the box; inside fields
inline constexpr tui::Color box_bg = palette::pane_bg;
inline constexpr tui::Color accent = palette::accent;
inline constexpr tui::Color text = palette::text;
inline constexpr tui::Color muted = palette::muted;
inline constexpr tui::Color error_red = palette::red;
inline constexpr tui::Color success_green = palette::green;
inline constexpr tui::Color warning_amber = palette::amber;
inline constexpr tui::Color white = palette::white;
inline constexpr tui::Color logo_rows[3] = {tui::Color::hex(0xA096FF), tui::Color::hex(0x7C5CFF),
                                            tui::Color::hex(0x5238C6)};

}  // namespace kestrel::ui::startup_palette

namespace kestrel::ui {

// The box of a dialog: the smaller of W − 4 and `max_width` by the smaller of H − 2 and
// `max_height`, never below zero.
tui::Size dialog_box_size(tui::Rect screen, int max_width, int max_height);

// The width of the content area of a box from dialog_box_size(screen, max_width, ...).
int dialog_content_width(tui::Rect screen, int max_width);

// A text of the content area as rows, word-wrapped to its width, and the rows it takes beyond
// the one the dialog's layout has for it, by which the box grows.
struct DialogText {
  DialogText(std::string_view text, tui::Style style, int width, const tui::Span& lead = {});
  std::vector<tui::Line> lines;
  int rows() const { return static_cast<int>(lines.size()); }
  int extra_rows() const { return rows() - 1; }
};

// A form's own error in error red and bold, wrapped; one empty row when there is none.
DialogText error_text(const std::optional<std::string>& error, int width);

// Draws the rows of `text` in `area`, from its top, cut at its bottom.
void draw_text(tui::Frame& frame, tui::Rect area, const DialogText& text);

// Paints the screen background, draws the box of `box` size centred with `title` and returns
// the content area: the box less two columns a side and one row at top and bottom.
tui::Rect dialog_frame(tui::Frame& frame, tui::Size box, std::string_view title);

// A row of the content area for a line that is not prose (a list row, a question of keys):
// left-aligned, cut at the right edge.
void draw_row(tui::Frame& frame, tui::Rect row, tui::Line line);

// The hint line from alternating pieces, key first: key names bold white, their words muted.
tui::Line hint_line(std::initializer_list<std::string_view> pieces);

// The hint line, centred in its row.
void draw_hints(tui::Frame& frame, tui::Rect row, const tui::Line& hints);

// How a dialog fits its screen. In full: the logo in block letters and a blank row between its
// parts. Compact, when the full form is too tall: the two-line logo and no blank rows. Too small,
// when even that is too tall or its hint line would be cut: one line then asks for a larger
// terminal.
enum class DialogFit { Full, Compact, TooSmall };

// What a dialog's content area needs besides its logo and its blank rows.
struct DialogNeeds {
  int width = 0;       // the widest row that must not be cut: the hint line
  int rows = 0;        // its texts, fields, lists and hint line
  int blank_rows = 0;  // between its parts, in the full form
};

// The form for a box whose height is at most H − 2 and width at most W − 4.
DialogFit dialog_fit(tui::Rect screen, const DialogNeeds& needs);
// The logo's rows: 5 in full, 2 compact.
int logo_rows(DialogFit fit);
// A blank row between parts: 1 in full, none compact.
int blank_rows(DialogFit fit);

// Paints the screen background and, on the middle row, centred, one line asking for a terminal
// as large as the dialog's compact form needs.
void draw_too_small(tui::Frame& frame, const DialogNeeds& needs);

// The product name and tagline: three rows of block letters when the rectangle is at least 21
// columns by 4 rows, else the compact two-line form. Centred, cut at the bottom.
void draw_logo(tui::Buffer& buf, tui::Rect area);

// A masked field three rows high: one bullet per character, never the text itself.
class MaskedInput {
 public:
  MaskedInput(std::size_t characters, bool focused) : characters_(characters), focused_(focused) {}
  void render(tui::Rect area, tui::Buffer& buf) const;

 private:
  std::size_t characters_;
  bool focused_;
};
MaskedInput masked_input(std::string_view text, bool focused);

// A row of `count` bullets followed by the cursor, in the text colour.
tui::Line bullets_line(std::size_t count);

// A form of one bordered field, as unlock and add-account are: the logo, a text, the field's
// label and the field, a status under it (an error, say) and the hint line. The box is `box` at
// its largest, growing for the rows its texts wrap into.
struct OneFieldForm {
  tui::Size box;
  std::string_view title;
  const DialogText& text;
  tui::Line label;
  tui::Line field;
  const DialogText& status;
  tui::Line hints;
};
void draw_one_field_form(tui::Frame& frame, const OneFieldForm& form);

// The bordered field of the unlock and add-account forms: accent border, screen background,
// `content` on its middle row.
void draw_field(tui::Frame& frame, tui::Rect area, const tui::Line& content);

// The error box's frame, for `message` on a screen of that size: as wide as the message needs
// up to the screen's, the message wrapped within it and the box as tall as that takes.
void draw_error_box(tui::Frame& frame, std::string_view message);

}  // namespace kestrel::ui
