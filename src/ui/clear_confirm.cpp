#include "ui/clear_confirm.hpp"

#include "platform/tui/block.hpp"
#include "platform/tui/paragraph.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {
namespace {

constexpr int width_cap = 60;
constexpr int height_cap = 8;

}  // namespace

tui::Line question_buttons(std::string_view action_word) {
  return tui::Line{tui::Span(" y ", tui::Style{}.foreground(palette::white).background(palette::red).bold()),
                   tui::Span(action_word, tui::fg(palette::muted)),
                   tui::Span(" n ", tui::Style{}.foreground(palette::white).background(palette::button_bg).bold()),
                   tui::Span(" cancel", tui::fg(palette::muted))};
}

void draw_clear_confirm(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  if (!app.clear_confirm) return;
  const tui::Rect box = popup_area(screen, width_cap, height_cap);
  if (box.empty()) return;
  const tui::Rect inner = draw_popup_frame(box, " clear messages? ", {palette::red}, buf);
  const tui::Text lines{
      tui::Line{tui::Span("deletes all your messages in ", tui::fg(palette::muted)),
                tui::Span(app.clear_confirm->name, tui::fg(palette::white).bold())},
      tui::Line{},
      question_buttons(" delete   "),
  };
  tui::Paragraph(lines).render(inner, buf);
}

}  // namespace kestrel::ui
