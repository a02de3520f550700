#include "ui/edit_modal.hpp"

#include <string_view>

#include "platform/tui/block.hpp"
#include "platform/tui/layout.hpp"
#include "ui/glyphs.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"
#include "ui/wrap.hpp"

namespace kestrel::ui {
void draw_edit_modal(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const tui::Rect inner = draw_popup_frame(popup_area(screen, 70, 14), " edit message ", {palette::accent}, buf);
  if (inner.empty()) return;
  using tui::Constraint;
  const auto rows = tui::Layout::vertical({Constraint::length(1), Constraint::min(3), Constraint::length(1),
                                           Constraint::length(1)})
                        .split(inner);
  buf.set_string(rows[0].x, rows[0].y, "Edit then press Enter to save, Esc to cancel.", tui::fg(palette::muted),
                 rows[0].width);
  const auto box = tui::Block::bordered().style(tui::bg(palette::composer_bg)).border_style(tui::fg(palette::accent));
  box.render(rows[1], buf);
  const tui::Rect text_area = box.inner(rows[1]);
  const auto width = static_cast<std::size_t>(std::max(text_area.width, 0));
  const std::vector<tui::Line> typed = typed_rows(wrap_each_paragraph(app.editing->text, width), text_area.width);
  draw_lines(last_rows(typed, text_area.height), text_area, buf);
  draw_centred(rows[3], hint_pieces({"Enter ", "save  ", "Esc ", "cancel"}), buf);
}

}  // namespace kestrel::ui
