#include "ui/leave_confirm.hpp"

#include "ui/clear_confirm.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {

void draw_leave_confirm(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const tui::Rect inner = draw_popup_frame(popup_area(screen, 60, 8), " leave server? ", {palette::red}, buf);
  const std::vector<tui::Line> lines{
      tui::Line{tui::Span("you'll leave ", tui::fg(palette::muted)),
                tui::Span(app.leave_confirm->name, tui::fg(palette::white).bold())},
      tui::Line{},
      question_buttons(" leave   "),
  };
  draw_lines(lines, inner, buf);
}

}  // namespace kestrel::ui
