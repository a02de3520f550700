#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// Keys of the forum thread list: move, open the highlighted thread, close.
app::Action handle_forum_modal(app::App& app, term::KeyCode code, char32_t ch);

}  // namespace kestrel::input
