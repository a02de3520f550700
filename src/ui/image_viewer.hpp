#pragma once

#include <string_view>

#include "app/app.hpp"
#include "platform/image/tmux.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/surface.hpp"

namespace kestrel::ui {

// Overlay: the image viewer over one message's pictures.
// Called by draw while `app.image_viewer` is set; `screen` is the whole screen, in which the
// popup places and clears its own rectangle.
void draw_image_viewer(const app::App& app, tui::Rect screen, tui::Frame& frame);
// The same with the picture drawn against `host` (tests watch the tmux command through it).
void draw_image_viewer(const app::App& app, tui::Rect screen, tui::Frame& frame, const image::ProcessHost& host);

// The viewer's name for an address without a file name: what follows the last "/" of the
// address before its query or fragment (all of that without a "/").
std::string_view image_name(std::string_view url);

}  // namespace kestrel::ui
