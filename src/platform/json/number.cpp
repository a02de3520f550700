#include "platform/json/number.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace kestrel::json {
namespace {

// Exponents come from outside text and may be as long as it likes: their sums stop at the
// ends of the range instead of wrapping round, which would turn a huge value into a tiny one.
long saturating_add(long a, long b) {
  long sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<long>::max() : std::numeric_limits<long>::min();
}

// Roughly the decimal exponent of the value: enough to tell an overflow from an underflow.
long decimal_magnitude(std::string_view t) {
  const auto e = t.find_first_of("eE");
  const auto mantissa = t.substr(0, e);
  long exponent = 0;
  if (e != std::string_view::npos) {
    auto digits = t.substr(e + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    if (ec != std::errc{}) exponent = std::numeric_limits<long>::max();
    if (negative) exponent = -exponent;
  }
  const auto point = mantissa.find('.');
  const auto whole = mantissa.substr(0, point);
  const auto fraction = point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
  if (const auto first = whole.find_first_not_of('0'); first != std::string_view::npos) {
    return saturating_add(static_cast<long>(whole.size() - first), exponent);
  }
  const auto first = fraction.find_first_not_of('0');
  if (first == std::string_view::npos) return std::numeric_limits<long>::min();  // zero
  return saturating_add(-static_cast<long>(first), exponent);
}

}  // namespace

std::optional<double> decimal_value(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    value = decimal_magnitude(text) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc{}) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace kestrel::json
