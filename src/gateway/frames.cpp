/*
 * Builds the JSON text of the frames the client sends. Each one wraps its payload as {"d": ...,
 * "op": n} and is written with its keys sorted. The identify payload is put together from fixed
 * properties and a fixed presence plus the token, while heartbeat and voice-state frames are built
 * from their arguments.
 */
#include "gateway/frames.hpp"

#include <boost/json/value.hpp>

#include "platform/json/write.hpp"
#include "types/user_agent.hpp"

namespace kestrel::gateway {
namespace {

namespace bj = boost::json;

std::string frame(int op, bj::value d) {
  return json::write_sorted(bj::object{{"op", op}, {"d", std::move(d)}});
}

bj::value optional_text(const std::optional<std::string>& text) {
  // An absent value is written as JSON null rather than left out, so the key is always present.
  if (!text) return nullptr;
  return bj::string(*text);
}

}  // namespace

std::string identify_frame(std::string_view token) {
  bj::object properties{
      {"os", "Linux"},
      {"browser", "Chrome"},
      {"device", ""},
      {"system_locale", "en-US"},
      {"browser_user_agent", types::USER_AGENT},
      {"browser_version", types::BROWSER_VERSION},
      {"os_version", ""},
      {"referrer", ""},
      {"referring_domain", ""},
      {"release_channel", "stable"},
      {"client_build_number", 260000},
      {"client_event_source", nullptr},
  };
  bj::object presence{
      {"status", "online"}, {"since", 0}, {"activities", bj::array{}}, {"afk", false}};
  return frame(2, bj::object{
                      {"token", token},
                      {"capabilities", 16381},
                      {"properties", std::move(properties)},
                      {"presence", std::move(presence)},
                      {"compress", false},
                  });
}

std::string heartbeat_frame(std::optional<std::int64_t> last_sequence) {
  // Before any sequence number has been seen, "d" is null.
  if (!last_sequence) return frame(1, nullptr);
  return frame(1, *last_sequence);
}

std::string voice_state_frame(const GatewayCommand::UpdateVoiceState& update) {
  // self_video is always sent as false, because the command carries no such field.
  return frame(4, bj::object{
                      {"guild_id", optional_text(update.server_id)},
                      {"channel_id", optional_text(update.channel_id)},
                      {"self_mute", update.self_mute},
                      {"self_deaf", update.self_deaf},
                      {"self_video", false},
                  });
}

}  // namespace kestrel::gateway
