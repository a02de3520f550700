#include "ui/edit_modal.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tui/block.hpp"
#include "platform/tui/layout.hpp"
#include "ui/glyphs.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"
#include "ui/wrap.hpp"

namespace kestrel::ui {
namespace {

// The wrapped rows of the paragraphs at the end of `text` that fill `rows` rows, or of all of
// them: the box shows only its last rows, so a long paste is not wrapped whole on every frame.
// Paragraphs wrap on their own, so the rows are those of the whole text's end.
std::vector<std::string> wrapped_end(std::string_view text, std::size_t width, std::size_t rows) {
  const std::size_t last_break = text.rfind('\n');
  std::size_t begin = last_break == std::string_view::npos ? 0 : last_break + 1;
  std::size_t counted = wrap_each_paragraph(text.substr(begin), width).size();
  while (begin > 0 && counted < rows) {
    const std::size_t end = begin - 1;  // the line feed that ends the paragraph before
    const std::size_t before = end == 0 ? std::string_view::npos : text.rfind('\n', end - 1);
    const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
    std::string_view paragraph = text.substr(start, end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);  // a CRLF break
    counted += wrap_each_paragraph(paragraph, width).size();
    begin = start;
  }
  return wrap_each_paragraph(text.substr(begin), width);
}

}  // namespace

void draw_edit_modal(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const app::EditingMessage& editing = *app.editing;
  constexpr int width = 70;
  // A refusal shows whole below the text box, which keeps its rows: the popup grows for it.
  const auto error = error_rows(editing.form.error, tui::fg(palette::red), fit_side(screen.width, width) - 4);
  const int error_height = error.empty() ? 1 : static_cast<int>(error.size());
  const tui::Rect inner =
      draw_popup_frame(popup_area(screen, width, 14 + error_height - 1), " edit message ", {palette::accent}, buf);
  if (inner.empty()) return;
  using tui::Constraint;
  const auto rows = tui::Layout::vertical({Constraint::length(1), Constraint::min(3), Constraint::length(error_height),
                                           Constraint::length(1)})
                        .split(inner);
  if (editing.form.busy) {
    buf.set_line(rows[0].x, rows[0].y, busy_line(app.tick, "saving…"), rows[0].width);
  } else {
    buf.set_string(rows[0].x, rows[0].y, "Edit then press Enter to save, Esc to cancel.", tui::fg(palette::muted),
                   rows[0].width);
  }
  const auto box = tui::Block::bordered().style(tui::bg(palette::composer_bg)).border_style(tui::fg(palette::accent));
  box.render(rows[1], buf);
  const tui::Rect text_area = box.inner(rows[1]);
  const auto text_width = static_cast<std::size_t>(std::max(text_area.width, 0));
  const auto height = static_cast<std::size_t>(std::max(text_area.height, 0));
  const std::vector<tui::Line> typed = typed_rows(wrapped_end(editing.text, text_width, height), text_area.width);
  draw_lines(last_rows(typed, text_area.height), text_area, buf);
  draw_lines(error, rows[2], buf);
  draw_centred(rows[3], hint_pieces({"Enter ", "save  ", "Esc ", "cancel"}), buf);
}

}  // namespace kestrel::ui
