#include "ui/user_picker.hpp"

namespace kestrel::ui {

// Drawn by its own module, which will replace this file; until then the overlay shows nothing.
void draw_user_picker(const app::App&, tui::Rect, tui::Buffer&) {}

}  // namespace kestrel::ui
