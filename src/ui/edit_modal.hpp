#pragma once

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"

namespace kestrel::ui {

// Overlay: the edit box of an own message.
// Called by draw while `app.editing` is set; `screen` is the whole screen, in which the
// popup places and clears its own rectangle.
void draw_edit_modal(const app::App& app, tui::Rect screen, tui::Buffer& buf);

}  // namespace kestrel::ui
