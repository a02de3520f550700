/*
 * Appends a character key or drops the last scalar on Backspace, and returns false for any other
 * key so the caller can handle it.
 */
#include "input/typed_text.hpp"

#include "platform/text/utf8.hpp"

namespace kestrel::input {

bool edit_typed_text(std::string& text, term::KeyCode code, char32_t ch) {
  if (code == term::KeyCode::Char) {
    text::append_utf8(text, ch);
    return true;
  }
  if (code == term::KeyCode::Backspace) {
    text::drop_last_scalar(text);
    return true;
  }
  return false;
}

}  // namespace kestrel::input
