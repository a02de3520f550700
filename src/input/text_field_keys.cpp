#include "input/text_field_keys.hpp"

#include <cstdint>

#include "platform/text/utf8.hpp"

namespace kestrel::input {

bool edit_text_field(std::string& field, const term::KeyEvent& key) {
  if (key.code == term::KeyCode::Char) {
    text::append_utf8(field, key.ch);
    return true;
  }
  if (key.code == term::KeyCode::Backspace) {
    text::drop_last_scalar(field);
    return true;
  }
  return false;
}

std::optional<term::KeyEvent> key_after_escape(const term::KeyEvent& key) {
  if (!key.is(term::Modifiers::Alt)) return std::nullopt;
  term::KeyEvent plain = key;
  plain.modifiers = static_cast<term::Modifiers>(static_cast<std::uint8_t>(key.modifiers) &
                                                 ~static_cast<std::uint8_t>(term::Modifiers::Alt));
  return plain;
}

}  // namespace kestrel::input
