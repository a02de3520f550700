#pragma once

#include <cstdint>
#include <string_view>

namespace kestrel::app {

// The icon drawn before a channel's name, by the service's channel type number.
std::string_view channel_icon(std::uint8_t type);

// The sort rank of a channel type inside one group of a server's channel list; lower first.
int channel_type_rank(std::uint8_t type);

}  // namespace kestrel::app
