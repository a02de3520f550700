#include "input/text_field_keys.hpp"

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

}  // namespace kestrel::input
