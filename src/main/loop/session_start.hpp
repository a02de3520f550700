#pragma once

#include <optional>

#include "gateway/endpoint.hpp"
#include "main/shared/loop_queue.hpp"
#include "main/shared/session.hpp"
#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"
#include "rest/rest.hpp"
#include "types/user.hpp"
#include "vault/account.hpp"
#include "voice/voice.hpp"

namespace kestrel::main {

// Where a session's tasks run and what they talk to. The defaults are the real service.
struct SessionSetup {
  async::executor workers;    // the worker threads' executor
  rest::Seams rest;           // tests: the fake service's base URL and authority
  gateway::Endpoint gateway;  // tests: the fake Gateway
  voice::Spawn spawn_voice = {};  // none: calls run on `workers`
};

// Proves the account's token with the own-user request, then builds the session's fresh App
// and starts its five tasks: the server and direct-message list fetches, the Gateway
// connection and the two forwarders of Gateway and voice events onto `loop_tx`. Every event
// carries the account's stored user id as its key. A refused token returns the request's error
// and starts nothing. `me`, the own user just read with this token, stands for the request.
async::awaitable<Result<Session>> start_session(vault::Account account, LoopTx loop_tx, SessionSetup setup,
                                                std::optional<types::User> me = std::nullopt);

}  // namespace kestrel::main
