#pragma once

#include "app/image_entry.hpp"
#include "app/settings.hpp"
#include "platform/image/picture_cache.hpp"
#include "platform/image/tmux.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/surface.hpp"

namespace kestrel::ui {

// Draws a decoded picture into `area` of the frame (half-block cells, or a Kitty picture), fitted
// with its aspect ratio kept and placed at the top left; nothing outside `area`. The encoding
// comes from `cache`: a picture drawn into the same cells in the same mode as in the frame
// before is not encoded again (the frame's end drops what it did not draw, ui::draw).
// Inside tmux (by `host`'s environment) every drawn picture first asks for
// `tmux set -p allow-passthrough on` through `host`. An empty area or picture draws nothing and
// starts nothing. Kitty mode adds a frame picture under an id of its pixels and fitted size, its
// data sent once and then placed, hidden and placed again; Auto and Halfblock write half-block
// cells into the buffer.
void render_image_into(tui::Frame& frame, tui::Rect area, const app::ImageEntry::Ready& picture, app::ImageMode mode,
                       image::PictureCache& cache, const image::ProcessHost& host = image::system_host());

}  // namespace kestrel::ui
