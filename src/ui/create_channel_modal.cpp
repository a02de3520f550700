/*
 * Draws the new-channel popup: a type line, a bordered name field, rows for any error, and the key
 * hints. The popup is 12 rows tall plus one for each error row after the first, and the error's
 * layout slot grows by the same amount, so the rows stay aligned. A kind of 0 reads as text and
 * any other kind reads as voice.
 */
#include "ui/create_channel_modal.hpp"

#include "platform/tui/layout.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {

void draw_create_channel_modal(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const app::CreateChannelModal& popup = *app.create_channel;
  constexpr int width = 60;
  const auto error = error_rows(popup.form.error, tui::fg(palette::red), fit_side(screen.width, width) - 4);
  const int height = 12 + rows_past_first(error);
  const tui::Rect inner = draw_popup_frame(popup_area(screen, width, height), " new channel ", {palette::accent}, buf);
  if (inner.empty()) return;
  using tui::Constraint;
  const auto rows =
      tui::Layout::vertical({Constraint::length(1), Constraint::length(3), Constraint::length(1),
                             Constraint::length(1 + rows_past_first(error)), Constraint::length(1), Constraint::length(1)})
          .split(inner);
  const tui::Line kind{tui::Span("type  ", tui::fg(palette::muted)),
                       tui::Span(popup.kind == 0 ? "# text" : "♪ voice", tui::fg(palette::white).bold()),
                       tui::Span("   (Tab to switch)", tui::fg(palette::muted))};
  buf.set_line(rows[0].x, rows[0].y, kind, rows[0].width);
  const tui::Line title(tui::Span(" name ", tui::fg(palette::muted)));
  // While the form is busy, a spinner line saying it is creating takes the place of the typed
  // name.
  draw_text_field(rows[1], popup.form.busy ? busy_line(app.tick, "creating…") : typed_line(popup.name, rows[1].width - 2), buf, &title);
  draw_lines(error, rows[3], buf);
  draw_centred(rows[5], hint_pieces({"Tab ", "type   ", "Enter ", "create   ", "Esc ", "cancel"}), buf);
}

}  // namespace kestrel::ui
