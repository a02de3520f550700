#pragma once

#include <string_view>

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// The keys of the user picker, while it is open and nothing above it takes the key.
app::Action handle_user_picker(app::App& app, const term::KeyEvent& key);

// A paste into the picker's query, unless it is submitting.
void paste_into_user_picker(app::App& app, std::string_view pasted);

}  // namespace kestrel::input
