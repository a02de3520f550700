#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// Keys of the call popup: with the participants focused, move, mute, deafen and hang up; with
// the chat focused, type, send and scroll.
app::Action handle_voice_modal(app::App& app, const term::KeyEvent& key);

// Closes the call popup; LeaveVoice for its channel, or Noop when none was open.
app::Action hang_up(app::App& app);

}  // namespace kestrel::input
