#include "app/message_id_order.hpp"

#include <algorithm>

namespace kestrel::app {
namespace {

bool is_decimal(std::string_view id) {
  return std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal id without its leading zeros, so that length and then text decide as numbers do.
std::string_view significant_digits(std::string_view id) {
  const auto first = id.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view{} : id.substr(first);
}

}  // namespace

bool newer_message_id(std::optional<std::string_view> a, std::optional<std::string_view> b) {
  const std::string_view left = a.value_or("0");
  const std::string_view right = b.value_or("0");
  const bool left_decimal = is_decimal(left);
  const bool right_decimal = is_decimal(right);
  if (!left_decimal || !right_decimal) return !left_decimal && right_decimal;
  const std::string_view l = significant_digits(left);
  const std::string_view r = significant_digits(right);
  if (l.size() != r.size()) return l.size() > r.size();
  return l > r;
}

}  // namespace kestrel::app
