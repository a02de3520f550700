#include "ui/jobs_panel.hpp"

namespace kestrel::ui {

// Drawn by its own module, which will replace this file; until then the overlay shows nothing.
void draw_jobs_panel(const app::App&, tui::Rect, tui::Buffer&) {}

}  // namespace kestrel::ui
