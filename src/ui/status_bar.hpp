#pragma once

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"

namespace kestrel::ui {

// Whether the account waits for anything (channels, messages, lists, a send): the status bar
// then shows the spinner.
bool is_busy(const app::App& app);

// The last row: mode badge, focused pane, spinner, status notice and key hints on the left;
// the command line or the own user's name on the right.
void draw_status_bar(const app::App& app, tui::Rect area, tui::Buffer& buf);

}  // namespace kestrel::ui
