#pragma once

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"

namespace kestrel::ui {

// Overlay: the question before deleting every own message of a channel.
// Called by draw while `app.clear_confirm` is set, painted just after the leave question;
// `screen` is the whole screen, in which the popup places and clears its own rectangle.
void draw_clear_confirm(const app::App& app, tui::Rect screen, tui::Buffer& buf);

}  // namespace kestrel::ui
