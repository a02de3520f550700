#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// The leave-server question: Enter, y or Y leave; any other key cancels.
app::Action handle_leave_confirm(app::App& app, term::KeyCode code, char32_t ch);

// The close-DM or leave-group question: Enter, y or Y close; any other key cancels.
app::Action handle_close_channel_confirm(app::App& app, term::KeyCode code, char32_t ch);

}  // namespace kestrel::input
