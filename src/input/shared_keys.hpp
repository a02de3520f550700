#pragma once

#include "platform/term/events.hpp"

namespace kestrel::input {

// Up or Ctrl-p, Down or Ctrl-n: how the lists that take typed letters (the finder, the user
// picker, the completion popups) move their highlight.
inline bool is_up_key(const term::KeyEvent& key) { return key.code == term::KeyCode::Up || key == term::ctrl(U'p'); }
inline bool is_down_key(const term::KeyEvent& key) {
  return key.code == term::KeyCode::Down || key == term::ctrl(U'n');
}

}  // namespace kestrel::input
