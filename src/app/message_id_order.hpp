#pragma once

#include <compare>
#include <optional>
#include <string_view>

namespace kestrel::app {

// How new a message id is, for ordering. Decimal ids compare as numbers; an id with any other
// character (the hexadecimal nonce of a message being sent, until its echo arrives) is newer
// than every decimal id, and two such ids are equally new; an absent or empty id counts as "0".
// Views into the id text, which must outlive it.
class MessageIdAge {
 public:
  explicit MessageIdAge(std::optional<std::string_view> id);

  friend std::strong_ordering operator<=>(const MessageIdAge& a, const MessageIdAge& b);
  friend bool operator==(const MessageIdAge& a, const MessageIdAge& b) {
    return (a <=> b) == std::strong_ordering::equal;
  }

 private:
  bool unsent_ = false;     // not a decimal id
  std::string_view digits_;  // without leading zeros
};

}  // namespace kestrel::app
