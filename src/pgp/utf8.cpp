/*
 * Checks and trims UTF-8 one decoded code point at a time with utf8proc; an empty text passes and
 * trims to itself.
 */
#include "pgp/utf8.hpp"

#include <utf8proc.h>

namespace kestrel::pgp {
namespace {

// The Unicode White_Space set: tab through carriage return, NEL, the line and paragraph
// separators, and every space separator.
bool is_white_space(utf8proc_int32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x85 || c == 0x2028 || c == 0x2029 ||
         utf8proc_category(c) == UTF8PROC_CATEGORY_ZS;
}

const auto* bytes_of(std::string_view text) { return reinterpret_cast<const utf8proc_uint8_t*>(text.data()); }

}  // namespace

Status check_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    utf8proc_int32_t c = 0;
    const auto length = utf8proc_iterate(bytes_of(bytes) + at, static_cast<utf8proc_ssize_t>(bytes.size() - at), &c);
    if (length < 0) return Error(utf8proc_errmsg(length));
    at += static_cast<std::size_t>(length);
  }
  return {};
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    utf8proc_int32_t c = 0;
    const auto length = utf8proc_iterate(bytes_of(text) + begin, static_cast<utf8proc_ssize_t>(text.size() - begin), &c);
    if (length < 0 || !is_white_space(c)) break;
    begin += static_cast<std::size_t>(length);
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Steps back over continuation bytes to the lead byte: for "a" then U+3000 (E3 80 80), start
    // lands on E3, three bytes before end.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xc0) == 0x80) --start;
    utf8proc_int32_t c = 0;
    const auto length = utf8proc_iterate(bytes_of(text) + start, static_cast<utf8proc_ssize_t>(end - start), &c);
    // A stray continuation byte or cut sequence decodes short of end, so trimming stops there.
    if (length != static_cast<utf8proc_ssize_t>(end - start) || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace kestrel::pgp
