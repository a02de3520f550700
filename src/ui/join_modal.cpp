/*
 * Draws the join-server popup: a frame 64 columns wide whose height grows with the form's error.
 * Inside it come a muted hint row and the text field, or a busy line while a join is running. The
 * wrapped error and a centred key-hint footer follow.
 */
#include "ui/join_modal.hpp"

#include "platform/tui/layout.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {

void draw_join_modal(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const app::JoinModal& join = *app.join_modal;
  constexpr int width = 64;
  // The error is wrapped to the popup's width as fitted to the screen, less 4, so its row count,
  // and the height taken from it, match what is drawn.
  const auto error = error_rows(join.form.error, tui::fg(palette::red).bold(), fit_side(screen.width, width) - 4);
  // Each error row past the first adds one row here and one to the error's own layout row, so a
  // longer error grows the popup rather than squeezing the field.
  const int height = 12 + rows_past_first(error);
  const tui::Rect inner = draw_popup_frame(popup_area(screen, width, height), " join a server ", {palette::accent}, buf);
  if (inner.empty()) return;
  using tui::Constraint;
  const auto rows = tui::Layout::vertical({Constraint::length(2), Constraint::length(3), Constraint::length(1),
                                           Constraint::length(1 + rows_past_first(error)), Constraint::min(0),
                                           Constraint::length(1)})
                        .split(inner);
  buf.set_string(rows[0].x, rows[0].y, "paste discord.gg/CODE, discord.com/invite/CODE or the bare code",
                 tui::fg(palette::muted), rows[0].width);
  draw_text_field(rows[1], join.form.busy ? busy_line(app.tick, "joining…") : typed_line(join.input, rows[1].width - 2), buf);
  draw_lines(error, rows[3], buf);
  draw_centred(rows[5], hint_pieces({"Enter ", "join   ", "Esc ", "cancel"}), buf);
}

}  // namespace kestrel::ui
