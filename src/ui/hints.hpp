#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "platform/tui/styled_text.hpp"

namespace kestrel::ui {

// One key hint of the status bar: the key in white and bold, then " label  " in muted.
std::array<tui::Span, 2> hint(std::string_view key, std::string_view label);

// The hints of the first context that applies: an open popup with keys of its own, the help
// overlay, then the mode (in normal mode with the focused pane's keys).
std::vector<tui::Span> hints_for(const app::App& app);

}  // namespace kestrel::ui
