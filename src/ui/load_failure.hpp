#pragma once

#include <string_view>
#include <vector>

#include "platform/tui/styled_text.hpp"

namespace kestrel::ui {

// What a pane shows in place of a list it could not load (a channel's messages, a server's
// channels): "✗ couldn't load {what} — {reason}" in red, wrapped whole within `width` columns,
// then how to ask again, ":r to try again", in muted.
std::vector<tui::Line> load_failure_lines(std::string_view what, std::string_view reason, int width);

}  // namespace kestrel::ui
