#pragma once

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"

namespace kestrel::ui {

// Overlay: the user picker for a new or extended group.
// Called by draw while `app.user_picker` is set; `screen` is the whole screen, in which the
// popup places and clears its own rectangle.
void draw_user_picker(const app::App& app, tui::Rect screen, tui::Buffer& buf);

}  // namespace kestrel::ui
