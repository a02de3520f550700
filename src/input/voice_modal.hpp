#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// The keys of the call popup, while it is open and nothing above it takes the key.
app::Action handle_voice_modal(app::App& app, const term::KeyEvent& key);

// Closes the call popup: LeaveVoice for its channel, or Noop when none was open.
app::Action hang_up(app::App& app);

}  // namespace kestrel::input
