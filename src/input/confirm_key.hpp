#pragma once

#include "platform/term/events.hpp"

namespace kestrel::input {

// Enter, y or Y: the answer that goes ahead in the leave-server and close-channel questions.
inline bool is_confirm_key(const term::KeyEvent& key) {
  return key.code == term::KeyCode::Enter || (key.code == term::KeyCode::Char && (key.ch == U'y' || key.ch == U'Y'));
}

}  // namespace kestrel::input
