#pragma once

#include <optional>
#include <string>

#include "platform/term/events.hpp"

namespace kestrel::input {

// What a key does to a text field, the popups' and the start-up forms' alike: a character key
// types its character whatever modifiers are held, Backspace erases the last character. None
// for every other key. Each field applies it to its own storage (plain or secret text).
struct FieldEdit {
  enum class Kind { Type, Erase };
  Kind kind = Kind::Type;
  char32_t ch = 0;  // Type
};
std::optional<FieldEdit> field_edit(const term::KeyEvent& key);

// A popup's text field edited by `field_edit`; true when the key was one of its two.
bool edit_text_field(std::string& field, const term::KeyEvent& key);

// Esc and the key typed right after it reach the decoder in one read as that key with Alt, as a
// terminal sends Alt with a key. Where text is typed and no key map binds the Alt key, it stands
// for the Esc and then the key: the key without Alt. None for a key without Alt.
std::optional<term::KeyEvent> key_after_escape(const term::KeyEvent& key);

}  // namespace kestrel::input
