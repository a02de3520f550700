#pragma once

#include <optional>
#include <string>

#include "types/guild.hpp"

namespace kestrel::rest {

// What a join by invite answers: the server, or only its id (as some server implementations
// answer, sending the server itself as GUILD_CREATE on the Gateway right after).
struct JoinedGuild {
  std::string guild_id;
  std::optional<types::Guild> guild;
  friend bool operator==(const JoinedGuild&, const JoinedGuild&) = default;
};

}  // namespace kestrel::rest
