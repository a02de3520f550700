#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// The entry for every key press of the shown account that the main loop does not keep: the
// global Ctrl keys first, then the overlay or popup on top, then the mode's key map. Changes
// interface state in `app` and returns the one request that is left for the dispatcher.
app::Action handle_key(app::App& app, const term::KeyEvent& key);

// A paste of the shown account (or a part of one that paused), taken as one insertion into the
// text field that would take a typed character: the composer, the edit box, the command line or
// a popup's field. Outside a text field it does nothing; it never sends and never acts as the
// keys it holds. Its notice, if any (cut, or ended without its end mark), goes in the status.
void handle_paste(app::App& app, const term::PasteEvent& paste);

}  // namespace kestrel::input
