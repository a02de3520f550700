#pragma once

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/surface.hpp"

namespace kestrel::ui {

// The third column: the message view, the reply bar or end-to-end banner when there is one,
// the composer, and in insert mode the completion popups over the bottom of the messages.
void draw_message_column(const app::App& app, tui::Rect area, tui::Frame& frame);

// The one-row bar above the composer: a pending reply, else the end-to-end banner.
void draw_bar_row(const app::App& app, tui::Rect area, tui::Buffer& buf);

// The 3-row box the user types into.
void draw_composer(const app::App& app, tui::Rect area, tui::Buffer& buf);

}  // namespace kestrel::ui
