#pragma once

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"

namespace kestrel::ui {

// The second column: the selected server's channels in sidebar order (categories as headings),
// or the direct messages and groups.
void draw_channels(const app::App& app, tui::Rect area, tui::Buffer& buf);

}  // namespace kestrel::ui
