#pragma once

#include <vector>

#include "app/app.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/surface.hpp"

namespace kestrel::ui {

// The main screen's columns by the screen's width: servers, channels, messages and, at 100
// columns or more, members.
std::vector<tui::Rect> screen_columns(tui::Rect main_area);

// Paints the whole main screen of one account for one frame: the panes, the status bar, then
// every overlay that is open, later ones on top. Reads the App only; every cell is rebuilt.
void draw(tui::Frame& frame, const app::App& app);

}  // namespace kestrel::ui
