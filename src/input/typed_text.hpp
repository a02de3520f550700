#pragma once

#include <string>

#include "platform/term/events.hpp"

namespace kestrel::input {

// The append-only editing of popup text fields: a character is appended whatever modifiers are
// held, Backspace drops the last character. True when the key was one of the two.
bool edit_typed_text(std::string& text, term::KeyCode code, char32_t ch);

}  // namespace kestrel::input
