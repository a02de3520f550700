#pragma once

#include <optional>
#include <string>

#include "platform/term/events.hpp"

namespace kestrel::input {

// A popup's text field: a character is appended whatever modifiers are held, Backspace removes
// the last one. True when the key was one of the two.
bool edit_text_field(std::string& field, const term::KeyEvent& key);

// Esc and the key typed right after it reach the decoder in one read as that key with Alt, as a
// terminal sends Alt with a key. Where text is typed and no key map binds the Alt key, it stands
// for the Esc and then the key: the key without Alt. None for a key without Alt.
std::optional<term::KeyEvent> key_after_escape(const term::KeyEvent& key);

}  // namespace kestrel::input
