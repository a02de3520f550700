#pragma once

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

}  // namespace kestrel::input
