/*
 * UTF-8 decoding, encoding, checking and editing on top of utf8proc, almost all of it resting on
 * decode. decode turns utf8proc_iterate's result into a Decoded whose invalid case still covers
 * one byte, so every loop here moves forward. The checking and sanitizing scans skip ASCII bytes
 * without decoding them.
 */
#include "platform/text/utf8.hpp"

#include <utf8proc.h>

#include <fmt/format.h>

namespace kestrel::text {

Decoded decode(std::string_view s, std::size_t pos) {
  utf8proc_int32_t cp = 0;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(s.data() + pos);
  const utf8proc_ssize_t n = utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(s.size() - pos), &cp);
  // A negative count or code point from utf8proc_iterate marks a bad sequence. At the end of the
  // text the length is 0, so a caller stops there.
  if (n <= 0 || cp < 0) return {replacement_character, pos < s.size() ? 1u : 0u, false};
  return {static_cast<char32_t>(cp), static_cast<std::size_t>(n), true};
}

void append_utf8(std::string& out, char32_t scalar) {
  // Surrogates and values above U+10FFFF cannot be encoded, so they are written as U+FFFD.
  if (!utf8proc_codepoint_valid(static_cast<utf8proc_int32_t>(scalar))) scalar = replacement_character;
  utf8proc_uint8_t buf[4];
  const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(scalar), buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

std::string to_utf8(char32_t scalar) {
  std::string out;
  append_utf8(out, scalar);
  return out;
}

Status validate_utf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const Decoded d = decode(s, pos);
    // pos is the offset of the first bad sequence: "a\xFF" fails at byte 1.
    if (!d.valid) return Error(fmt::format("invalid UTF-8 at byte {}", pos));
    pos += d.length;
  }
  return {};
}

bool is_valid_utf8(std::string_view s) { return validate_utf8(s).has_value(); }

std::string sanitize_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      out.push_back(s[pos++]);
      continue;
    }
    const Decoded d = decode(s, pos);
    if (d.valid)
      out.append(s.substr(pos, d.length));
    else
      append_utf8(out, replacement_character);
    pos += d.length;
  }
  return out;
}

std::u32string to_scalars(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const Decoded d = decode(s, pos);
    out.push_back(d.scalar);
    pos += d.length == 0 ? 1 : d.length;
  }
  return out;
}

std::size_t scalar_count(std::string_view s) {
  std::size_t count = 0;
  // Each invalid byte adds one to the count, since decode reports it with length 1.
  for (std::size_t pos = 0; pos < s.size(); ++count) pos += decode(s, pos).length;
  return count;
}

std::size_t byte_offset_of_scalar(std::string_view s, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < s.size(); ++i) pos += decode(s, pos).length;
  return pos;
}

void drop_last_scalar(std::string& s) {
  if (s.empty()) return;
  std::size_t start = s.size() - 1;
  while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  const Decoded d = decode(s, start);
  // Unless a valid scalar starts there and ends exactly at the end of the text, only the last byte
  // goes. For "a\xE2\x82", start steps back to 1, the decode is invalid (truncated), and only the
  // 0x82 is erased.
  s.erase(d.valid && start + d.length == s.size() ? start : s.size() - 1);
}

}  // namespace kestrel::text
