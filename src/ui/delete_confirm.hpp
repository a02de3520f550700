#pragma once

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"

namespace kestrel::ui {

// Overlay: the question before a message is deleted.
// Called by draw while `app.pending_delete` is set; `screen` is the whole screen, in which the
// popup places and clears its own rectangle.
void draw_delete_confirm(const app::App& app, tui::Rect screen, tui::Buffer& buf);

}  // namespace kestrel::ui
