#pragma once

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"

namespace kestrel::ui {

// Overlay: one user's profile, note and action buttons.
// Called by draw while `app.profile` is set; `screen` is the whole screen, in which the
// popup places and clears its own rectangle.
void draw_profile_popup(const app::App& app, tui::Rect screen, tui::Buffer& buf);

}  // namespace kestrel::ui
