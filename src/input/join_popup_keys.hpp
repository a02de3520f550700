#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// Keys of the join popup: typing the invite, Enter to ask to join, Esc to close.
app::Action handle_join(app::App& app, term::KeyCode code, char32_t ch);

}  // namespace kestrel::input
