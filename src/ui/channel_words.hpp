#pragma once

#include <cstdint>
#include <string_view>

namespace kestrel::ui {

// What kind of channel a type number names, in the message view's title and read-only notice.
std::string_view channel_kind_word(std::uint8_t type);

// The icon before a system message's line, by message type.
std::string_view system_message_icon(std::uint8_t type);

}  // namespace kestrel::ui
