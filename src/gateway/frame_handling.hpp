#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "gateway/event.hpp"
#include "platform/async/beat_period.hpp"
#include "platform/error/result.hpp"

namespace kestrel::gateway {

using namespace std::chrono_literals;

constexpr auto default_heartbeat_period = 41250ms;
// Longer periods are cut to this, the longest any ticker takes.
constexpr std::chrono::milliseconds max_heartbeat_period = async::longest_beat;

// The state one connection keeps across received frames.
struct FrameState {
  std::optional<std::int64_t> last_sequence;
};

// What one received frame asks of the connection.
struct FrameOutcome {
  std::vector<GatewayEvent> events;
  bool heartbeat_now = false;               // op 1: one extra heartbeat, the rhythm unchanged
  std::optional<std::int64_t> reconnect_op;  // op 7 or 9: the connection must end
};

// Parses a frame's text; a binary frame's bytes count as text only when they are valid UTF-8,
// which the parser checks.
Result<boost::json::value> parse_frame(std::string_view text);

// The heartbeat period the hello asks for: "d"."heartbeat_interval" when it is a positive
// integer (within `async::beat_period`'s bounds, at least `shortest`), otherwise the default.
std::chrono::milliseconds heartbeat_period(const boost::json::value& hello,
                                           std::chrono::milliseconds shortest = async::shortest_beat);

// Handles one frame received after the hello. Undecodable text, JSON, ops and dispatches are
// ignored: they leave the state alone and yield nothing.
FrameOutcome handle_frame(std::string_view text, FrameState& state);

// The events of one dispatch (op 0) named `name` with payload `d`.
std::vector<GatewayEvent> dispatch_events(std::string_view name, const boost::json::value& d);

// The events of one voice state: the user it carries, when that reads, then the state itself.
std::vector<GatewayEvent> voice_state_events(const boost::json::value& state);

}  // namespace kestrel::gateway
