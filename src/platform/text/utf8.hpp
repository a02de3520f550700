#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error/result.hpp"

namespace kestrel::text {

inline constexpr char32_t replacement_character = U'\uFFFD';

// One scalar value read from UTF-8. An invalid sequence reads as U+FFFD covering one byte, so a
// scan over hostile bytes always moves forward and loses no valid text after them.
struct Decoded {
  char32_t scalar;
  std::size_t length;  // bytes consumed, at least 1 unless at the end
  bool valid;
};

// Reads the scalar value starting at byte `pos` (pos < s.size()).
Decoded decode(std::string_view s, std::size_t pos);

void append_utf8(std::string& out, char32_t scalar);
std::string to_utf8(char32_t scalar);

// Fails with "invalid UTF-8 at byte N" on overlong forms, surrogates, stray continuation bytes,
// truncated sequences and values above U+10FFFF.
Status validate_utf8(std::string_view s);
bool is_valid_utf8(std::string_view s);

// The same text with every invalid byte replaced by U+FFFD.
std::string sanitize_utf8(std::string_view s);

// The text as scalar values; an invalid byte reads as U+FFFD.
std::u32string to_scalars(std::string_view s);

// Counts Unicode scalar values: what limits and cuts of user text count. An invalid byte counts
// as one, as it will be shown as one U+FFFD.
std::size_t scalar_count(std::string_view s);

// The byte offset after the first `n` scalar values (or s.size() when there are fewer).
std::size_t byte_offset_of_scalar(std::string_view s, std::size_t n);

// Removes the last scalar value (what Backspace removes from typed text); an invalid last
// byte goes on its own. Does nothing to an empty text.
void drop_last_scalar(std::string& s);

}  // namespace kestrel::text
