#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// Keys of the profile popup: the action buttons and their shortcuts, and the note editor.
app::Action handle_profile(app::App& app, term::KeyCode code, char32_t ch);

}  // namespace kestrel::input
