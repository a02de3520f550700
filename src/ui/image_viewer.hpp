#pragma once

#include "app/app.hpp"
#include "platform/tui/surface.hpp"
#include "platform/tui/rect.hpp"

namespace kestrel::ui {

// Overlay: the image viewer over one message's pictures.
// Called by draw while `app.image_viewer` is set; `screen` is the whole screen, in which the
// popup places and clears its own rectangle.
void draw_image_viewer(const app::App& app, tui::Rect screen, tui::Frame& frame);

}  // namespace kestrel::ui
