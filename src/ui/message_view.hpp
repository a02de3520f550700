#pragma once

#include <cstddef>

#include "app/app.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/surface.hpp"

namespace kestrel::ui {

// The first row of the message view's window over `total` rows with `visible` rows shown:
// `scroll` rows up from the bottom, clamped to the top, and moved just enough to show the
// selected message's rows [first, end) when one is given.
struct RowWindow {
  std::size_t top = 0;
  std::size_t end = 0;  // one past the last row shown
};
struct SelectedRows {
  std::size_t first = 0;
  std::size_t end = 0;
};
RowWindow message_window(std::size_t total, std::size_t visible, std::size_t scroll, const SelectedRows* selected);

// The third column's upper part: the current channel's messages, newest at the bottom, with
// their inline images.
void draw_messages(const app::App& app, tui::Rect area, tui::Frame& frame);

}  // namespace kestrel::ui
