#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gateway/event.hpp"

namespace kestrel::gateway {

// The frames this client sends, each one compact JSON text with object keys in ascending byte
// order at every level.

// Op 2: identifies as the account. The token goes in verbatim.
std::string identify_frame(std::string_view token);

// Op 1: "d" is the last sequence number seen, or null before any.
std::string heartbeat_frame(std::optional<std::int64_t> last_sequence);

// Op 4: joins, moves or leaves voice.
std::string voice_state_frame(const GatewayCommand::UpdateVoiceState& update);

}  // namespace kestrel::gateway
