#pragma once

#include <string>

#include "platform/async/awaitable.hpp"
#include "platform/async/queue.hpp"
#include "platform/error/result.hpp"
#include "rest/rest.hpp"
#include "types/user.hpp"

namespace kestrel::main {

// The outcome of one token check: the token's user, or the failure with its whole chain.
using TokenCheckResult = Result<types::User>;
using TokenCheckTx = async::Sender<TokenCheckResult>;
using TokenCheckRx = async::Receiver<TokenCheckResult>;

// Asks the service for the current user with `token` (already trimmed) and sends the one
// result. It never fails itself; a result for a dialog that has gone is dropped.
async::awaitable<void> token_check_task(std::string token, TokenCheckTx tx, rest::Seams seams = {});

// Starts a check on the worker threads, detached; an exception escaping it is not hidden.
void start_token_check(async::executor workers, std::string token, TokenCheckTx tx, rest::Seams seams);

}  // namespace kestrel::main
