/*
 * Builds the body lines of a yes-or-no question and draws the popup. draw_question frames a box no
 * wider than 60 columns and no taller than the question's height cap. It then adds a blank row and
 * the y/n answer line under the caller's body and draws every line inside the frame.
 */
#include "ui/question_popup.hpp"

#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {
namespace {

constexpr int width_cap = 60;

// The action word sits right after the red " y " key, so it reads as what yes does; " n " is
// always labelled cancel.
tui::Line answer_line(std::string_view action_word) {
  return tui::Line{tui::Span(" y ", tui::Style{}.foreground(palette::white).background(palette::red).bold()),
                   tui::Span(action_word, tui::fg(palette::muted)),
                   tui::Span(" n ", tui::Style{}.foreground(palette::white).background(palette::button_bg).bold()),
                   tui::Span(" cancel", tui::fg(palette::muted))};
}

}  // namespace

tui::Line naming_line(std::string_view words, std::string_view name) {
  return tui::Line{tui::Span(words, tui::fg(palette::muted)), tui::Span(name, tui::fg(palette::white).bold())};
}

tui::Line dropping_line(std::string_view what) { return tui::Line(tui::Span(what, tui::fg(palette::amber))); }

void draw_question(const Question& question, tui::Rect screen, tui::Buffer& buf) {
  const tui::Rect inner =
      draw_popup_frame(popup_area(screen, width_cap, question.height_cap), question.title, {palette::red}, buf);
  // This copy lets the blank row and the answer line be appended without changing the caller's
  // body.
  std::vector<tui::Line> lines = question.body;
  lines.emplace_back();
  lines.push_back(answer_line(question.action_word));
  draw_lines(lines, inner, buf);
}

}  // namespace kestrel::ui
