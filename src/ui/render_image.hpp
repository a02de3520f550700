#pragma once

#include "app/settings.hpp"
#include "platform/image/image.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/surface.hpp"

namespace kestrel::ui {

// Draws a decoded picture into `area` of the frame (half-block cells, or a Kitty picture), fitted
// with its aspect ratio kept and placed at the top left; nothing outside `area`.
void render_image_into(tui::Frame& frame, tui::Rect area, const image::Image& image, app::ImageMode mode);

}  // namespace kestrel::ui
