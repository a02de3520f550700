#pragma once

#include <cstddef>

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// The keys of the options popup, while it is open and nothing above it takes the key.
app::Action handle_options(app::App& app, const term::KeyEvent& key);

// What Enter, Space, h or l do on row `row`: flip or cycle that option; row 5 closes the popup.
void activate_option(app::App& app, std::size_t row);

}  // namespace kestrel::input
