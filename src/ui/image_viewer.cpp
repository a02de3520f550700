#include "ui/image_viewer.hpp"

namespace kestrel::ui {

// Drawn by its own module, which will replace this file; until then the overlay shows nothing.
void draw_image_viewer(const app::App&, tui::Rect, tui::Frame&) {}

}  // namespace kestrel::ui
