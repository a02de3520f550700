#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// Keys of the user picker: filter by typing, Space to pick or unpick, Enter to create the
// group or add the picked users to it.
app::Action handle_user_picker(app::App& app, const term::KeyEvent& key);

}  // namespace kestrel::input
