#pragma once

#include <string_view>

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/styled_text.hpp"

namespace kestrel::ui {

// The answer line of a question before a destructive request: " y " on red with the action
// word (" delete   ", " leave   ", " close   "), then " n " with " cancel".
tui::Line question_buttons(std::string_view action_word);

// Overlay: the question before deleting every own message of a channel.
// Called by draw while `app.clear_confirm` is set, painted just after the leave question;
// `screen` is the whole screen, in which the popup places and clears its own rectangle.
void draw_clear_confirm(const app::App& app, tui::Rect screen, tui::Buffer& buf);

}  // namespace kestrel::ui
