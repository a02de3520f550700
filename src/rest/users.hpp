#pragma once

#include <string>
#include <vector>

#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"
#include "rest/rest.hpp"
#include "types/channel.hpp"
#include "types/profile.hpp"
#include "types/user.hpp"

namespace kestrel::rest {

// GET /users/@me: the account's own user. "parse me".
async::awaitable<Result<types::User>> me(Rest rest);

// GET /users/@me/channels: the direct-message and group channels. "parse dms".
async::awaitable<Result<std::vector<types::Channel>>> dms(Rest rest);

// GET /users/{user}/profile?with_mutual_guilds=true. "parse profile".
async::awaitable<Result<types::UserProfile>> user_profile(Rest rest, std::string user_id);

// GET /users/@me/notes/{user}: the account's note on the user. A 404 (no note yet) and a body
// without a string `note` both give the empty note; only a failed request is an error.
async::awaitable<Result<std::string>> get_note(Rest rest, std::string user_id);

// PUT /users/@me/notes/{user} with {"note": text}; an empty text clears the note.
async::awaitable<Status> set_note(Rest rest, std::string user_id, std::string note);

// POST /users/@me/channels with {"recipients": [user]}: the direct message with the user, the
// service's existing one or a new one. "create dm".
async::awaitable<Result<types::Channel>> create_dm(Rest rest, std::string user_id);

// PUT /users/@me/relationships/{user} with {"type": 2}.
async::awaitable<Status> block_user(Rest rest, std::string user_id);

// DELETE /users/@me/relationships/{user}: unfriends, unblocks or withdraws a request.
async::awaitable<Status> unfriend(Rest rest, std::string user_id);

}  // namespace kestrel::rest
