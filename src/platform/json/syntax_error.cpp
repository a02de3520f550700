/*
 * Turns a Boost.JSON error code and the byte offset where the tokenizer stopped into the readers'
 * message text, and that offset into a 1-based line and byte column. Several codes share one text.
 * A plain syntax error is refined by looking at the bytes around the offset, so a lone leading
 * surrogate escape or a non-ASCII byte gets its own message.
 */
#include "platform/json/syntax_error.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

namespace kestrel::json::detail {
namespace {

// The tokenizer reports a leading surrogate escape without its trailing half as a syntax
// error just after the escape.
bool follows_leading_surrogate(std::string_view text, std::size_t offset) {
  if (offset < 6 || offset > text.size()) return false;
  const std::string_view escape = text.substr(offset - 6, 6);
  if (escape[0] != '\\' || escape[1] != 'u') return false;
  unsigned value = 0;
  const auto hex = escape.substr(2);
  const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  return ec == std::errc() && end == hex.data() + hex.size() && value >= 0xD800 && value <= 0xDBFF;
}

}  // namespace

std::string syntax_error_text(boost::json::error_code ec, std::string_view text, std::size_t offset) {
  using boost::json::error;
  if (ec == error::extra_data) return "trailing characters";
  if (ec == error::incomplete) return "EOF while parsing a value";
  if (ec == error::too_deep) return "recursion limit exceeded";
  if (ec == error::illegal_leading_surrogate || ec == error::illegal_trailing_surrogate ||
      ec == error::expected_utf16_escape) {
    return "lone surrogate in hex escape";
  }
  if (ec == error::expected_hex_digit || ec == error::invalid_escape) return "invalid escape";
  if (ec == error::exponent_overflow) return "number out of range";
  if (ec == error::syntax) {
    if (follows_leading_surrogate(text, offset)) return "lone surrogate in hex escape";
    // The tokenizer checks UTF-8 inside strings and reports a bad byte as a syntax error.
    if (offset < text.size() && static_cast<unsigned char>(text[offset]) >= 0x80) {
      return "invalid UTF-8";
    }
    return "syntax error";
  }
  // Any other code keeps Boost.JSON's own message.
  return ec.message();
}

std::string position_suffix(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const auto line = std::count(before.begin(), before.end(), '\n') + 1;
  const auto line_start = before.rfind('\n');
  const std::size_t column =
      line_start == std::string_view::npos ? offset + 1 : offset - line_start;
  return fmt::format(" at line {} column {}", line, column);
}

}  // namespace kestrel::json::detail
