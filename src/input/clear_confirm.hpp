#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// The keys of the question before clearing a channel: only y or Y clears; every other key, Enter included, cancels.
app::Action handle_clear_confirm(app::App& app, const term::KeyEvent& key);

}  // namespace kestrel::input
