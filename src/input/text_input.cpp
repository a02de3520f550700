#include "input/text_input.hpp"

#include "platform/text/utf8.hpp"

namespace kestrel::input {

void append_char(std::string& field, char32_t ch) { text::append_utf8(field, ch); }

void remove_last_char(std::string& field) {
  if (field.empty()) return;
  std::size_t start = field.size() - 1;
  // Step back over continuation bytes, but no further than one character can reach, so a run
  // of stray continuation bytes loses one byte at a time like any other invalid byte.
  while (start > 0 && field.size() - start < 4 && (static_cast<unsigned char>(field[start]) & 0xC0) == 0x80) --start;
  if (text::decode(field, start).length != field.size() - start) start = field.size() - 1;
  field.erase(start);
}

}  // namespace kestrel::input
