#pragma once

#include <string_view>

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// The key maps of the three modes, for keys that no overlay or popup took. Normal and command
// mode ignore modifiers (Ctrl with a letter acts as the letter); insert mode tests Control for
// the popups' Ctrl-n and Ctrl-p.

app::Action handle_normal(app::App& app, term::KeyCode code, char32_t ch);
app::Action handle_insert(app::App& app, const term::KeyEvent& key);
app::Action handle_command(app::App& app, term::KeyCode code, char32_t ch);

// A paste in insert mode: into the edit box when it is open, else into the composer; both
// keep its line breaks, and the message goes only on the next Enter.
void paste_into_insert(app::App& app, std::string_view pasted);

}  // namespace kestrel::input
