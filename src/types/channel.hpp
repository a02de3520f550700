#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/record.hpp"
#include "types/user.hpp"

namespace kestrel::types {

// A server channel, thread, category, direct message or group direct message.
struct Channel {
  std::string id;
  std::optional<std::string> name;  // absent for direct messages
  std::uint8_t type = 0;            // the service's channel type number; see channel_types.hpp
  std::optional<std::string> guild_id;
  std::optional<std::string> parent_id;  // category, or for a thread its parent channel
  std::optional<std::int32_t> position;  // none sorts as 0
  std::optional<std::vector<User>> recipients;  // members of a direct or group message
  std::optional<std::string> last_message_id;   // orders the direct-message list

  // A copy of `name` when present (even empty); else "unknown" without recipients; else the
  // recipients' display names joined by ", ".
  std::string display_name() const;

  friend bool operator==(const Channel&, const Channel&) = default;
};

constexpr auto json_record(const Channel*) {
  return json::record("Channel", json::field<&Channel::id>("id"),
                      json::field<&Channel::name>("name"), json::field<&Channel::type>("type"),
                      json::field<&Channel::guild_id>("guild_id"),
                      json::field<&Channel::parent_id>("parent_id"),
                      json::field<&Channel::position>("position"),
                      json::field<&Channel::recipients>("recipients"),
                      json::field<&Channel::last_message_id>("last_message_id"));
}

}  // namespace kestrel::types
