#pragma once

#include <cstddef>
#include <string_view>

#include "app/app.hpp"
#include "app/option_rows.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/styled_text.hpp"

namespace kestrel::ui {

// Overlay: the options of the account.
// Called by draw while `app.options_modal` is set; `screen` is the whole screen, in which the
// popup places and clears its own rectangle.
void draw_options_modal(const app::App& app, tui::Rect screen, tui::Buffer& buf);

// The same popup over the rows `options` (draw_options_modal's are `app::option_rows()`), the
// close button after them.
void draw_options_popup(const app::App& app, app::OptionRows options, tui::Rect screen, tui::Buffer& buf);

// One option row: the marker of the selected row, the label padded to 28 characters, the value.
tui::Line option_row(std::size_t selected, std::string_view label, std::string_view value, std::size_t index);

}  // namespace kestrel::ui
