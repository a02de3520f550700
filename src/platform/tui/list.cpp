/*
 * Scrolls a list so that its selected item stays in view, then draws one line per row.
 */
#include "platform/tui/list.hpp"

#include <algorithm>

namespace kestrel::tui {

std::size_t first_visible_row(std::size_t items, std::size_t rows, std::size_t selected) {
  if (items <= rows || selected + 1 < rows) return 0;
  // With 10 items, 4 rows and item 5 selected, rows 3 to 6 are shown. Selecting item 9 gives 7,
  // which is capped at 6 so the last page is full.
  return std::min(selected + 2 - rows, items - rows);
}

void List::render(Rect area, Buffer& buf) const {
  const Rect r = area.intersection(buf.area());
  if (r.empty()) return;
  buf.set_style(r, style_);
  const auto rows = static_cast<std::size_t>(area.height);
  const std::size_t first = selected_ ? first_visible_row(items_.size(), rows, *selected_) : 0;
  for (std::size_t row = 0; row < rows && first + row < items_.size(); ++row) {
    const std::size_t i = first + row;
    const int y = area.y + static_cast<int>(row);
    buf.set_line(area.x, y, items_[i], area.width, style_);
    // The highlight goes over the whole row after the text is drawn.
    if (selected_ && *selected_ == i) buf.set_style(Rect{area.x, y, area.width, 1}, highlight_);
  }
}

}  // namespace kestrel::tui
