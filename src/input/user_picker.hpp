#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// The keys of the user picker, while it is open and nothing above it takes the key.
app::Action handle_user_picker(app::App& app, const term::KeyEvent& key);

}  // namespace kestrel::input
