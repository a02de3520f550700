#include "ui/leave_confirm.hpp"

#include "app/dropped_work.hpp"
#include "ui/question_popup.hpp"

namespace kestrel::ui {

void draw_leave_confirm(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const app::LeaveConfirm& asked = *app.leave_confirm;
  std::vector<tui::Line> body{naming_line("you'll leave ", asked.name)};
  // Leaving ends the server's timed deletes: what is queued there is never made.
  app::DroppedWork dropped;
  dropped.timed_deletes = app::timed_deletes_in_server(app, asked.guild_id);
  for (const std::string& line : app::dropped_lines(dropped)) body.push_back(dropping_line(line + " there"));
  draw_question({" leave server? ", std::move(body), " leave   "}, screen, buf);
}

}  // namespace kestrel::ui
