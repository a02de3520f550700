#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// The keys of the finder: type to filter, Ctrl-n and Ctrl-p or the arrows to move, Enter or Alt+digit to jump.
app::Action handle_finder(app::App& app, const term::KeyEvent& key);

// Alt-1 to Alt-9, which jump to the first nine results.
bool is_finder_quick_key(const term::KeyEvent& key);

}  // namespace kestrel::input
