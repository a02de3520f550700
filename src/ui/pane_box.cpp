/*
 * Builds the bordered box every pane uses and its title line, with a focused pane's border drawn
 * bold in the accent colour.
 */
#include "ui/pane_box.hpp"

#include "ui/palette.hpp"

namespace kestrel::ui {

tui::Block pane_box(tui::Line title, bool focused) {
  const tui::Style border = focused ? tui::fg(palette::accent).bold() : tui::fg(palette::muted);
  return tui::Block::bordered().style(tui::bg(palette::pane_bg)).border_style(border).title(std::move(title));
}

tui::Line pane_title(std::string text, bool bold) {
  tui::Style style = tui::fg(palette::text);
  // The weight is always set explicitly, so a plain title is not left bold by the border cells it
  // is drawn over.
  if (bold) style.bold();
  else style.not_bold();
  return tui::Line(tui::Span(std::move(text), style));
}

}  // namespace kestrel::ui
