#pragma once

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"

namespace kestrel::ui {

// Overlay: the finder: servers and channels by fuzzy match.
// Called by draw while `app.finder` is set; `screen` is the whole screen, in which the
// popup places and clears its own rectangle.
void draw_finder(const app::App& app, tui::Rect screen, tui::Buffer& buf);

}  // namespace kestrel::ui
