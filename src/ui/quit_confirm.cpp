#include "ui/quit_confirm.hpp"

#include "app/dropped_work.hpp"
#include "ui/palette.hpp"
#include "ui/question_popup.hpp"

namespace kestrel::ui {
namespace {

tui::Line muted_line(std::string_view text) { return tui::Line(tui::Span(text, tui::fg(palette::muted))); }

}  // namespace

void draw_quit_confirm(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  // Counted as drawn: a send answered meanwhile no longer counts. With nothing left the question
  // stays until answered, and says so.
  const std::vector<std::string> lines = app::dropped_lines(app::dropped_by_quitting(app));
  std::vector<tui::Line> body{muted_line(lines.empty() ? "nothing is left waiting now" : "if you quit now:")};
  for (const std::string& line : lines) body.push_back(dropping_line(line));
  draw_question({" quit? ", std::move(body), " quit   "}, screen, buf);
}

}  // namespace kestrel::ui
