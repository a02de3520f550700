#pragma once

#include <string>
#include <vector>

#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"
#include "rest/rest.hpp"
#include "types/channel.hpp"
#include "types/guild.hpp"

namespace kestrel::rest {

// GET /users/@me/guilds: the servers the account is in. "parse guilds".
async::awaitable<Result<std::vector<types::Guild>>> guilds(Rest rest);

// GET /guilds/{guild}/channels. "parse channels".
async::awaitable<Result<std::vector<types::Channel>>> guild_channels(Rest rest, std::string guild_id);

}  // namespace kestrel::rest
