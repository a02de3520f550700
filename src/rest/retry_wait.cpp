/*
 * Turns a 429 reply into how long to wait before retrying. The `retry-after` header is read with a
 * float grammar that accepts a sign, `inf` and `nan`, and the JSON body's `retry_after` number is
 * the fallback. The chosen value is then floored, padded and capped. `is_decimal` screens text
 * before it reaches the decimal reader, so `parse_float` only converts strings that already match
 * the grammar.
 */
#include "rest/retry_wait.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include <boost/json/parse.hpp>

#include "platform/json/number.hpp"

namespace kestrel::rest {
namespace {

constexpr double max_wait_seconds = 3600.0;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Digits, an optional fraction, an optional exponent; at least one digit before the exponent.
bool is_decimal(std::string_view t) {
  // `mantissa_digits` counts digits on both sides of the point, so ".5" and "5." pass while a lone
  // "." fails.
  std::size_t i = 0, mantissa_digits = 0;
  while (i < t.size() && is_digit(t[i])) ++i, ++mantissa_digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && is_digit(t[i])) ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const auto exponent_start = i;
    while (i < t.size() && is_digit(t[i])) ++i;
    // An exponent marker needs at least one digit after its optional sign: "1e" and "1e+" are
    // refused.
    if (i == exponent_start) return false;
  }
  // Any character left over, trailing whitespace included, rejects the text.
  return i == t.size();
}

bool visible_ascii_or_tab(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '\t' || (c >= ' ' && c <= '~'); });
}

double body_seconds(std::string_view body) {
  boost::system::error_code ec;
  const auto value = boost::json::parse(body, ec);
  // Each failure to find a number gives one second: malformed JSON, a non-object, a missing key,
  // or a `retry_after` that is a string, bool or null.
  if (ec || !value.is_object()) return 1.0;
  const auto* field = value.as_object().if_contains("retry_after");
  if (field == nullptr) return 1.0;
  if (field->is_double()) return field->get_double();
  if (field->is_int64()) return static_cast<double>(field->get_int64());
  if (field->is_uint64()) return static_cast<double>(field->get_uint64());
  return 1.0;
}

}  // namespace

std::optional<double> parse_float(std::string_view text) {
  bool negative = false;
  // Only one sign is stripped, so "--1" reaches `is_decimal` with a leading '-' and is refused.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The lowered copy is only for matching the special words; `is_decimal` and the decimal reader
  // see the text as given, and both exponent letters are accepted there anyway.
  const std::string word = lowercase(text);
  double value = 0;
  if (word == "inf" || word == "infinity") {
    value = INFINITY;
  } else if (word == "nan") {
    value = NAN;
  } else if (is_decimal(text)) {
    // Values beyond a double read as infinity or zero, with the one-hour cap deciding.
    const auto decimal = json::decimal_value(text);
    if (!decimal) return std::nullopt;
    value = *decimal;
  } else {
    return std::nullopt;
  }
  // The sign applies to the special words too, so "-inf" yields negative infinity.
  return negative ? -value : value;
}

std::optional<std::chrono::steady_clock::duration> retry_wait(const net::Response& reply, std::string_view body) {
  std::optional<double> seconds;
  // A header with control or non-ASCII bytes is ignored as if absent. A header that is present but
  // unparsable, such as "abc", also leaves `seconds` empty, so the body decides.
  if (auto header = reply.header("retry-after"); header && visible_ascii_or_tab(*header)) seconds = parse_float(*header);
  const double from_body = body_seconds(body);  // read and parsed in either case
  double wait = seconds.value_or(from_body);
  // `std::max(NaN, 0.05)` would return NaN, so NaN is mapped explicitly. Example: a header of
  // "-inf" gives max(-inf, 0.05) = 0.05, then 0.15 s after the padding.
  wait = std::isnan(wait) ? 0.05 : std::max(wait, 0.05);
  wait += 0.1;
  // Written as a negated `<=` so that infinity and any NaN are refused as well. A header of "3600"
  // becomes 3600.1 and is refused.
  if (!(wait <= max_wait_seconds)) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(wait));
}

bool is_global_limit(const net::Response& reply) {
  auto value = reply.header("x-ratelimit-global");
  // Only the exact text "true" counts; "True" or "1" do not.
  return value && *value == "true";
}

}  // namespace kestrel::rest
