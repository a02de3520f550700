/*
 * Chooses which slice of a list fits a rectangle and draws it, scrolling so that the selected line
 * stays shown.
 */
#include "ui/list_window.hpp"

#include <algorithm>

#include "platform/tui/list.hpp"

namespace kestrel::ui {

std::size_t window_start(std::size_t items, std::size_t rows, std::size_t selected) {
  const std::size_t first = tui::first_visible_row(items, rows, selected);
  // first_visible_row may scroll past the selection to leave look-ahead; the min pulls the start
  // back to it. A selection at or past the end keeps first as it is.
  return selected < items ? std::min(first, selected) : first;
}

void draw_window(const std::vector<tui::Line>& lines, std::optional<std::size_t> selected, tui::Rect area,
                 tui::Buffer& buf, const tui::Style& base) {
  if (area.empty()) return;
  buf.set_style(area, base);
  const auto rows = static_cast<std::size_t>(area.height);
  const std::size_t first = selected ? window_start(lines.size(), rows, *selected) : 0;
  for (std::size_t row = 0; row < rows && first + row < lines.size(); ++row) {
    buf.set_line(area.x, area.y + static_cast<int>(row), lines[first + row], area.width, base);
  }
}

}  // namespace kestrel::ui
