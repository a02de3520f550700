#pragma once

#include <string>

#include "platform/term/events.hpp"

namespace kestrel::input {

// A popup's text field: a character is appended whatever modifiers are held, Backspace removes
// the last one. True when the key was one of the two.
bool edit_text_field(std::string& field, const term::KeyEvent& key);

}  // namespace kestrel::input
