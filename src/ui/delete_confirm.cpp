#include "ui/delete_confirm.hpp"

#include <fmt/format.h>

#include "ui/clear_confirm.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {

void draw_delete_confirm(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const app::ReplyTo& target = *app.pending_delete;
  const tui::Rect inner = draw_popup_frame(popup_area(screen, 60, 9), " delete message? ", {palette::red}, buf);
  const std::vector<tui::Line> lines{
      tui::Line{tui::Span("from ", tui::fg(palette::muted)),
                tui::Span(fmt::format("@{}", target.author), tui::fg(palette::text).bold())},
      tui::Line{},
      tui::Line(tui::Span(fmt::format("\"{}\"", target.preview), tui::fg(palette::muted))),
      tui::Line{},
      question_buttons(" delete   "),
  };
  draw_lines(lines, inner, buf);
}

}  // namespace kestrel::ui
