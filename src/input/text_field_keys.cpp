#include "input/text_field_keys.hpp"

#include <cstdint>

#include "platform/text/utf8.hpp"

namespace kestrel::input {

std::optional<FieldEdit> field_edit(const term::KeyEvent& key) {
  if (key.code == term::KeyCode::Char) return FieldEdit{FieldEdit::Kind::Type, key.ch};
  if (key.code == term::KeyCode::Backspace) return FieldEdit{FieldEdit::Kind::Erase};
  return std::nullopt;
}

bool edit_text_field(std::string& field, const term::KeyEvent& key) {
  const std::optional<FieldEdit> edit = field_edit(key);
  if (!edit) return false;
  if (edit->kind == FieldEdit::Kind::Type) text::append_utf8(field, edit->ch);
  else text::drop_last_scalar(field);
  return true;
}

std::optional<term::KeyEvent> key_after_escape(const term::KeyEvent& key) {
  if (!key.is(term::Modifiers::Alt)) return std::nullopt;
  term::KeyEvent plain = key;
  plain.modifiers = static_cast<term::Modifiers>(static_cast<std::uint8_t>(key.modifiers) &
                                                 ~static_cast<std::uint8_t>(term::Modifiers::Alt));
  return plain;
}

}  // namespace kestrel::input
