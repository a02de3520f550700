#include "ui/leave_confirm.hpp"

#include "ui/palette.hpp"
#include "ui/question_popup.hpp"

namespace kestrel::ui {

void draw_leave_confirm(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  draw_question({" leave server? ",
                 {tui::Line{tui::Span("you'll leave ", tui::fg(palette::muted)),
                            tui::Span(app.leave_confirm->name, tui::fg(palette::white).bold())}},
                 " leave   "},
                screen, buf);
}

}  // namespace kestrel::ui
