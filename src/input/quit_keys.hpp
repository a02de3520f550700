#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

// Which keys quit, and where.
//
// Ctrl-c quits the main screen from anywhere: every mode and every popup, a text field or a
// question open alike. Only the session switcher, which takes every key while it is open, leaves
// it unread. A start-up dialog quits on Esc as well, having nothing else to close; a start-up form
// also on a key typed right after Esc, which the decoder gives with Alt and which must not reach
// the field. With a start-up question open (the account picker's delete question) a dialog's quit
// keys withdraw the question and quit nothing; lists add their own leave keys (q) on top.
namespace kestrel::input {

enum class QuitPlace {
  MainScreen,  // Ctrl-c
  Dialog,      // Esc or Ctrl-c
  DialogForm,  // Esc, Ctrl-c, or a key with Alt that came with an Esc
};

bool quits(const term::KeyEvent& key, QuitPlace place);

// Ctrl-c or ":q" on the main screen: the quit, at once when it drops nothing; else the quit
// question opens, naming the sends not sent and the timed deletes not made, and a second Ctrl-c
// (or y) quits all the same.
app::Action ask_to_quit(app::App& app);

// The keys of the quit question while it is open: y or Enter quits, any other key cancels.
app::Action handle_quit_confirm(app::App& app, const term::KeyEvent& key);

}  // namespace kestrel::input
