#pragma once

#include <cstddef>

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// Keys of the options popup: move between the rows, change the highlighted option, close.
// The options take effect at once; nothing is returned for them to do.
app::Action handle_options_modal(app::App& app, term::KeyCode code, char32_t ch);

// What Enter, Space, h or l do on row `row`: flip or cycle that option; row 5 closes the popup.
void activate_option(app::App& app, std::size_t row);

}  // namespace kestrel::input
