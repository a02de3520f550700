#pragma once

#include <string>

namespace kestrel::input {

// Text fields are append-only: typing adds at the end, Backspace takes the last character.

void append_char(std::string& field, char32_t ch);

// Removes the whole last UTF-8 character, never a part of one; nothing when empty.
void remove_last_char(std::string& field);

}  // namespace kestrel::input
