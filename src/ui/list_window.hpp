#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/styled_text.hpp"

namespace kestrel::ui {

// The first row shown of `rows` visible rows over `items` lines while line `selected` must stay
// in view: the selection keeps one row of look-ahead below it while more lines follow. A single
// visible row shows the selection itself rather than the line after it.
std::size_t window_start(std::size_t items, std::size_t rows, std::size_t selected);

// Draws the lines from window_start (from the first line without a selection), one per row of
// `area`, cut at its right edge, without wrapping.
void draw_window(const std::vector<tui::Line>& lines, std::optional<std::size_t> selected, tui::Rect area,
                 tui::Buffer& buf, const tui::Style& base = {});

}  // namespace kestrel::ui
