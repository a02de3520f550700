#pragma once

#include <string>
#include <vector>

#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"
#include "rest/rest.hpp"
#include "types/channel.hpp"
#include "types/user.hpp"

namespace kestrel::rest {

// GET /users/@me: the account's own user. "parse me".
async::awaitable<Result<types::User>> me(Rest rest);

// GET /users/@me/channels: the direct-message and group channels. "parse dms".
async::awaitable<Result<std::vector<types::Channel>>> dms(Rest rest);

}  // namespace kestrel::rest
