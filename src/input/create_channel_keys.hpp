#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// Keys of the new-channel popup: typing the name, Tab for text or voice, Enter to create.
app::Action handle_create_channel(app::App& app, term::KeyCode code, char32_t ch);

}  // namespace kestrel::input
