#pragma once

#include "app/settings.hpp"
#include "platform/image/image.hpp"
#include "platform/image/tmux.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/surface.hpp"

namespace kestrel::ui {

// Draws a decoded picture into `area` of the frame (half-block cells, or a Kitty picture), fitted
// with its aspect ratio kept and placed at the top left; nothing outside `area`.
void render_image_into(tui::Frame& frame, tui::Rect area, const image::Image& image, app::ImageMode mode);

// The same against a given process environment: inside tmux every drawn picture first runs
// `tmux set -p allow-passthrough on` through `host`. An empty area or picture draws nothing and
// starts nothing. Kitty mode adds a frame picture under an id of its pixels and place whose erasure deletes it from
// the terminal; Auto and Halfblock write half-block cells into the buffer.
void render_image_into(tui::Frame& frame, tui::Rect area, const image::Image& image, app::ImageMode mode,
                       const image::ProcessHost& host);

}  // namespace kestrel::ui
