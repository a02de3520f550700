#include "ui/leave_confirm.hpp"

#include "ui/question_popup.hpp"

namespace kestrel::ui {

void draw_leave_confirm(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  draw_question({" leave server? ", {naming_line("you'll leave ", app.leave_confirm->name)}, " leave   "}, screen, buf);
}

}  // namespace kestrel::ui
