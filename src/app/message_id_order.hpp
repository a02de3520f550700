#pragma once

#include <optional>
#include <string_view>

namespace kestrel::app {

// True when message id `a` is newer than `b`. Decimal ids compare as numbers; an id with any
// other character (the hexadecimal nonce of a message being sent, until its echo arrives) is
// newer than every decimal id; an absent or empty id counts as "0". Two non-decimal ids are
// equally new.
bool newer_message_id(std::optional<std::string_view> a, std::optional<std::string_view> b);

}  // namespace kestrel::app
