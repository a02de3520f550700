#pragma once

#include <cstdint>
#include <vector>

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/styled_text.hpp"

namespace kestrel::ui {

// The help text, one line per entry of its fixed table: section titles, key lines and the empty
// lines between sections. It is written by hand, not derived from the key map.
std::vector<tui::Line> help_lines();

// The help box centred on the screen, over everything else, as tall as its lines need up to the
// screen's height; `App.help_scroll` lines are scrolled past, at most as many as do not fit.
void draw_help(const app::App& app, tui::Rect screen, tui::Buffer& buf);

// How many help lines do not fit in the box on this screen, the most it scrolls: 0 when all fit.
std::uint16_t help_scroll_max(tui::Rect screen);

}  // namespace kestrel::ui
