#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// The keys of the profile popup, while it is open and nothing above it takes the key.
app::Action handle_profile(app::App& app, const term::KeyEvent& key);

}  // namespace kestrel::input
