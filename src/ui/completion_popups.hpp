#pragma once

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"

namespace kestrel::ui {

// Where a completion popup of `items` rows and at most `max_width` columns stands: one column
// in from the composer's left edge, its bottom border directly above the composer.
tui::Rect completion_area(tui::Rect composer, std::size_t items, int max_width);

// The user candidates after "@", above the composer; nothing without candidates.
void draw_mention_popup(const app::App& app, tui::Rect composer, tui::Buffer& buf);

// The matching slash commands after "/", above the composer; nothing without matches.
void draw_slash_popup(const app::App& app, tui::Rect composer, tui::Buffer& buf);

}  // namespace kestrel::ui
