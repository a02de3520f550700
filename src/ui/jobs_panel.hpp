#pragma once

#include <cstddef>

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"

namespace kestrel::ui {

// Overlay: every background job with its progress.
// Called by draw while `app.jobs_panel_open` is set; `screen` is the whole screen, in which the
// popup places and clears its own rectangle.
void draw_jobs_panel(const app::App& app, tui::Rect screen, tui::Buffer& buf);

// The panel's box: three rows a job and four more, at least 8, within the screen.
tui::Rect jobs_panel_area(tui::Rect screen, std::size_t jobs);

}  // namespace kestrel::ui
