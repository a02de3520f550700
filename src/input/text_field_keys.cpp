#include "input/text_field_keys.hpp"

#include "input/text_input.hpp"

namespace kestrel::input {

bool edit_text_field(std::string& field, const term::KeyEvent& key) {
  if (key.code == term::KeyCode::Char) {
    append_char(field, key.ch);
    return true;
  }
  if (key.code == term::KeyCode::Backspace) {
    remove_last_char(field);
    return true;
  }
  return false;
}

}  // namespace kestrel::input
