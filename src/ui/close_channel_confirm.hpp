#pragma once

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"

namespace kestrel::ui {

// Overlay: the question before closing a direct message or leaving a group.
// Called by draw while `app.close_confirm` is set; `screen` is the whole screen, in which the
// popup places and clears its own rectangle.
void draw_close_channel_confirm(const app::App& app, tui::Rect screen, tui::Buffer& buf);

}  // namespace kestrel::ui
