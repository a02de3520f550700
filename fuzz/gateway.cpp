// Gateway frame handling: a frame that does not parse changes nothing; one that does gives
// events that name what they are about, and the same outcome as its own compact rewriting.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <type_traits>
#include <variant>

#include "gateway/frame_handling.hpp"
#include "platform/json/write.hpp"

namespace {

namespace gw = kestrel::gateway;
using Event = gw::GatewayEvent;

// Every event but Ready names a user, a message or a channel; an empty id would be filed
// under no one.
bool names_its_subject(const Event& event) {
  return std::visit(
      [](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, Event::MessageDelete>) return !e.channel_id.empty() && !e.message_id.empty();
        if constexpr (std::is_same_v<E, Event::Presence> || std::is_same_v<E, Event::VoiceState>) return !e.user_id.empty();
        if constexpr (std::is_same_v<E, Event::VoiceServer>) {
          return !e.server_id.empty() && !e.endpoint.empty() && !e.token.empty();
        }
        if constexpr (std::is_same_v<E, Event::CallCreate> || std::is_same_v<E, Event::CallUpdate> ||
                      std::is_same_v<E, Event::CallDelete>) {
          return !e.channel_id.empty();
        }
        if constexpr (std::is_same_v<E, Event::Failed>) return false;  // only the connection fails
        return true;
      },
      event.kind);
}

bool same(const gw::FrameOutcome& a, const gw::FrameOutcome& b) {
  return a.events == b.events && a.heartbeat_now == b.heartbeat_now && a.reconnect_op == b.reconnect_op;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr std::int64_t earlier_sequence = 41;
  gw::FrameState state{earlier_sequence};
  const auto outcome = gw::handle_frame(text, state);

  const auto parsed = gw::parse_frame(text);
  if (!parsed) {
    if (!outcome.events.empty() || outcome.heartbeat_now || outcome.reconnect_op ||
        state.last_sequence != earlier_sequence) {
      std::abort();
    }
    return 0;
  }
  for (const auto& event : outcome.events)
    if (!names_its_subject(event)) std::abort();
  if (outcome.reconnect_op && *outcome.reconnect_op != 7 && *outcome.reconnect_op != 9) std::abort();
  const auto period = gw::heartbeat_period(*parsed);
  if (period < kestrel::async::shortest_beat || period > gw::max_heartbeat_period) std::abort();

  // What the parser read, written back, reads the same: no number or text changes on the way.
  gw::FrameState again{earlier_sequence};
  if (!same(gw::handle_frame(kestrel::json::write_sorted(*parsed), again), outcome) ||
      again.last_sequence != state.last_sequence) {
    std::abort();
  }
  return 0;
}
