#pragma once

#include <compare>
#include <optional>
#include <string_view>

namespace kestrel::app {

// How new a message id is, for ordering. The id of a message not yet sent (the nonce of a local
// copy, until the service confirms it) is newer than every other, and two such ids are equally
// new; the caller says which ids those are, since a nonce may well be all digits. Other ids
// compare as decimal numbers; an absent or empty id, or one that is not decimal, counts as "0".
// Views into the id text, which must outlive it.
class MessageIdAge {
 public:
  MessageIdAge(std::optional<std::string_view> id, bool unsent);

  friend std::strong_ordering operator<=>(const MessageIdAge& a, const MessageIdAge& b);
  friend bool operator==(const MessageIdAge& a, const MessageIdAge& b) {
    return (a <=> b) == std::strong_ordering::equal;
  }

 private:
  bool unsent_ = false;
  std::string_view digits_;  // without leading zeros
};

}  // namespace kestrel::app
