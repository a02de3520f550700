#pragma once

#include <string_view>

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// The keys of the new-channel popup, while it is open and nothing above it takes the key.
app::Action handle_create_channel(app::App& app, const term::KeyEvent& key);

// A paste into the name field, unless it is submitting; like typing, it clears the error.
void paste_into_create_channel(app::App& app, std::string_view pasted);

}  // namespace kestrel::input
