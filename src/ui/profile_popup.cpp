#include "ui/profile_popup.hpp"

namespace kestrel::ui {

// Drawn by its own module, which will replace this file; until then the overlay shows nothing.
void draw_profile_popup(const app::App&, tui::Rect, tui::Buffer&) {}

}  // namespace kestrel::ui
