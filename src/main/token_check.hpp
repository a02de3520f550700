#pragma once

#include <string>
#include <variant>

#include "platform/async/awaitable.hpp"
#include "platform/async/queue.hpp"
#include "rest/rest.hpp"
#include "types/user.hpp"

namespace kestrel::main {

// The outcome of one token check: the token's user, or the failure's outermost message.
using TokenCheckResult = std::variant<types::User, std::string>;
using TokenCheckTx = async::Sender<TokenCheckResult>;
using TokenCheckRx = async::Receiver<TokenCheckResult>;

// Asks the service for the current user with `token` (already trimmed) and sends the one
// result. It never fails itself; a result for a dialog that has gone is dropped.
async::awaitable<void> token_check_task(std::string token, TokenCheckTx tx, rest::Seams seams = {});

// Starts a check on the worker threads, detached.
void start_token_check(async::executor workers, std::string token, TokenCheckTx tx, rest::Seams seams);

}  // namespace kestrel::main
