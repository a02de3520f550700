#include "ui/render_image.hpp"

namespace kestrel::ui {

// Drawn by the image module, which will replace this file; until then a ready picture leaves
// its reserved rows blank.
void render_image_into(tui::Frame&, tui::Rect, const image::Image&, app::ImageMode) {}

}  // namespace kestrel::ui
