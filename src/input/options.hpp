#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// The keys of the options popup, while it is open and nothing above it takes the key.
app::Action handle_options(app::App& app, const term::KeyEvent& key);

}  // namespace kestrel::input
