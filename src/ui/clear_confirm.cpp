#include "ui/clear_confirm.hpp"

#include "ui/palette.hpp"
#include "ui/question_popup.hpp"

namespace kestrel::ui {

void draw_clear_confirm(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  if (!app.clear_confirm) return;
  draw_question({" clear messages? ",
                 {tui::Line{tui::Span("deletes all your messages in ", tui::fg(palette::muted)),
                            tui::Span(app.clear_confirm->name, tui::fg(palette::white).bold())}},
                 " delete   "},
                screen, buf);
}

}  // namespace kestrel::ui
