#pragma once

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"

namespace kestrel::ui {

// Overlay: the question before quitting while work of the account would be dropped, naming it.
// Called by draw while `app.quit_confirm` is set, over every other overlay; `screen` is the
// whole screen, in which the popup places and clears its own rectangle.
void draw_quit_confirm(const app::App& app, tui::Rect screen, tui::Buffer& buf);

}  // namespace kestrel::ui
