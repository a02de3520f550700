#pragma once

#include <limits>
#include <optional>
#include <string_view>

namespace kestrel::json {

// The double nearest to a decimal number's text (an optional '-', digits with an optional
// fraction and exponent; ".5" and "5." too), rounded once and correctly, as the text says:
// ±infinity past the range of a double, ±0 below it. None for any other text.
std::optional<double> decimal_value(std::string_view text);

namespace detail {

// A number's whole text as the tokenizer accepted it, read by `decimal_value`; NaN should the
// two grammars ever disagree. Both readers refuse what is not finite.
inline double number_of(std::string_view text) {
  return decimal_value(text).value_or(std::numeric_limits<double>::quiet_NaN());
}

}  // namespace detail

}  // namespace kestrel::json
