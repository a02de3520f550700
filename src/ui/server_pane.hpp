#pragma once

#include <cstddef>
#include <string_view>

#include "app/app.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/styled_text.hpp"

namespace kestrel::ui {

// One row of the servers pane: a three-column prefix (the spinner while the server's channels
// load) and the name cut to the rest of `width`, as one span.
tui::Line make_guild_row(std::string_view name, bool selected, bool unread, bool loading, std::size_t tick,
                         std::size_t width);

// The first column: "Direct Messages", then the servers in list order.
void draw_servers(const app::App& app, tui::Rect area, tui::Buffer& buf);

}  // namespace kestrel::ui
