#include "ui/options_modal.hpp"

namespace kestrel::ui {

// Drawn by its own module, which will replace this file; until then the overlay shows nothing.
void draw_options_modal(const app::App&, tui::Rect, tui::Buffer&) {}

}  // namespace kestrel::ui
