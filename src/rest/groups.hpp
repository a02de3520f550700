#pragma once

#include <string>
#include <vector>

#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"
#include "rest/rest.hpp"
#include "types/channel.hpp"

namespace kestrel::rest {

// The body of a new group: {"recipients": [the ids as strings, in the given order]}.
std::string group_dm_body(const std::vector<std::string>& user_ids);

// POST /users/@me/channels with those recipients. A reply that is not a channel: "create group".
async::awaitable<Result<types::Channel>> create_group_dm(Rest rest, std::vector<std::string> user_ids);

// PUT /channels/{channel}/recipients/{user} with the body {}; the status alone decides.
async::awaitable<Status> add_recipient(Rest rest, std::string channel_id, std::string user_id);

// DELETE /channels/{channel}: closes a direct message or leaves a group; the status alone decides.
async::awaitable<Status> close_channel(Rest rest, std::string channel_id);

}  // namespace kestrel::rest
