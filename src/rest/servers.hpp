#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"
#include "rest/joined_guild.hpp"
#include "rest/rest.hpp"
#include "types/channel.hpp"
#include "types/guild.hpp"

namespace kestrel::rest {

// GET /users/@me/guilds: the servers the account is in. "parse guilds".
async::awaitable<Result<std::vector<types::Guild>>> guilds(Rest rest);

// GET /guilds/{guild}/channels. "parse channels".
async::awaitable<Result<std::vector<types::Channel>>> guild_channels(Rest rest, std::string guild_id);

// GET /guilds/{guild}?with_counts=true: the approximate member and online counts. "guild info".
async::awaitable<Result<types::GuildInfo>> guild_info(Rest rest, std::string guild_id);

// POST /invites/{code} with {}: joins the server and returns it. The code is one path segment,
// percent-encoded; "", "." and ".." fail before anything is sent. A body that is not JSON:
// "parse invite response"; a `guild` that is not a server: "parse guild from invite"; without
// `guild`, a string `guild_id` alone names it; neither: "invite response missing guild".
async::awaitable<Result<JoinedGuild>> join_invite(Rest rest, std::string code);

// DELETE /users/@me/guilds/{guild}; the status alone decides.
async::awaitable<Status> leave_guild(Rest rest, std::string guild_id);

// The body of a new channel: {"name": name, "type": kind}, in that order, nothing else.
std::string create_channel_body(const std::string& name, std::uint8_t kind);

// POST /guilds/{guild}/channels. "create channel".
async::awaitable<Result<types::Channel>> create_channel(Rest rest, std::string guild_id, std::string name,
                                                        std::uint8_t kind);

// The threads of a forum or media channel: its 25 most recently active ones from the thread
// search; when the search has no usable answer (a status outside 200 to 299, or a body without
// a `threads` array), its 25 latest archived public ones instead. Entries that are not channels
// are skipped. A search that gets no reply at all fails without asking for the archived ones.
async::awaitable<Result<std::vector<types::Channel>>> list_forum_threads(Rest rest, std::string channel_id);

}  // namespace kestrel::rest
