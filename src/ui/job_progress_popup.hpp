#pragma once

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"

namespace kestrel::ui {

// Overlay: the progress of the foreground purge job.
// Called by draw while `app.foreground_job` is set; `screen` is the whole screen, in which the
// popup places and clears its own rectangle.
void draw_job_progress_popup(const app::App& app, tui::Rect screen, tui::Buffer& buf);

}  // namespace kestrel::ui
