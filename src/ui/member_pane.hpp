#pragma once

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"

namespace kestrel::ui {

// The fourth column: the people of the current channel in presence sections, each under a
// header with its count.
void draw_members(const app::App& app, tui::Rect area, tui::Buffer& buf);

}  // namespace kestrel::ui
