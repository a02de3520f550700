#include "rest/servers.hpp"

#include <utility>

#include "rest/fetch.hpp"
#include "types/read.hpp"

namespace kestrel::rest {

awaitable<Result<std::vector<types::Guild>>> guilds(Rest rest) {
  RequestBuilder build = get_of(rest.url("/users/@me/guilds"));
  co_return co_await fetch(rest, std::move(build), &types::read_guilds, "parse guilds");
}

awaitable<Result<std::vector<types::Channel>>> guild_channels(Rest rest, std::string guild_id) {
  RequestBuilder build = get_of(rest.url("/guilds/{}/channels", {guild_id}));
  co_return co_await fetch(rest, std::move(build), &types::read_channels, "parse channels");
}

}  // namespace kestrel::rest
