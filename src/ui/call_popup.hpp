#pragma once

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"

namespace kestrel::ui {

// Overlay: the voice call: state, participants, chat and keys.
// Called by draw while `app.voice_modal` is set; `screen` is the whole screen, in which the
// popup places and clears its own rectangle.
void draw_call_popup(const app::App& app, tui::Rect screen, tui::Buffer& buf);

// The popup's box: the screen less 4 each way, at least 60 × 16, at most 110 × 28, within it.
tui::Rect call_popup_area(tui::Rect screen);

}  // namespace kestrel::ui
