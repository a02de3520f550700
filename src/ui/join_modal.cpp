#include "ui/join_modal.hpp"

#include "platform/tui/layout.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {

void draw_join_modal(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const app::JoinModal& join = *app.join_modal;
  const tui::Rect inner = draw_popup_frame(popup_area(screen, 64, 12), " join a server ", {palette::accent}, buf);
  if (inner.empty()) return;
  using tui::Constraint;
  const auto rows = tui::Layout::vertical({Constraint::length(2), Constraint::length(3), Constraint::length(1),
                                           Constraint::length(1), Constraint::min(0), Constraint::length(1)})
                        .split(inner);
  buf.set_string(rows[0].x, rows[0].y, "paste discord.gg/CODE, discord.com/invite/CODE or the bare code",
                 tui::fg(palette::muted), rows[0].width);
  draw_text_field(rows[1], join.submitting ? busy_line(app.tick, "joining…") : typed_line(join.input, rows[1].width - 2), buf);
  if (join.error) buf.set_string(rows[3].x, rows[3].y, *join.error, tui::fg(palette::red).bold(), rows[3].width);
  draw_centred(rows[5], hint_pieces({"Enter ", "join   ", "Esc ", "cancel"}), buf);
}

}  // namespace kestrel::ui
