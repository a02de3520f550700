/*
 * Reduces a message id to its decimal digits without leading zeros, so ids of any length compare
 * as numbers, and ranks unsent ids above all others.
 */
#include "app/message_id_order.hpp"

#include <algorithm>

namespace kestrel::app {

MessageIdAge::MessageIdAge(std::optional<std::string_view> id, bool unsent) : unsent_(unsent) {
  if (unsent_) return;
  const std::string_view text = id.value_or("0");
  // A non-decimal id leaves `digits_` empty, the same as "0".
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return;
  // Without leading zeros, length and then text decide as numbers do.
  const auto first = text.find_first_not_of('0');
  // All zeros also gives an empty view: "000" equals "0".
  digits_ = first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::strong_ordering operator<=>(const MessageIdAge& a, const MessageIdAge& b) {
  // false sorts below true, so an unsent id is newer; two unsent ones are equal.
  if (a.unsent_ || b.unsent_) return a.unsent_ <=> b.unsent_;
  // Example: "99" sorts below "100" by length alone.
  if (a.digits_.size() != b.digits_.size()) return a.digits_.size() <=> b.digits_.size();
  return a.digits_ <=> b.digits_;
}

}  // namespace kestrel::app
