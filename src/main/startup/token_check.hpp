#pragma once

#include <memory>
#include <string>

#include "platform/async/awaitable.hpp"
#include "platform/async/queue.hpp"
#include "platform/error/result.hpp"
#include "types/user.hpp"

// Only the checks themselves build a REST client: the dialogs that start them, and whoever
// includes the dialogs' loop, compile without the REST client's headers.
namespace kestrel::rest {
struct Seams;
}

namespace kestrel::main {

// The outcome of one token check: the token's user, or the failure with its whole chain.
using TokenCheckResult = Result<types::User>;
using TokenCheckTx = async::Sender<TokenCheckResult>;
using TokenCheckRx = async::Receiver<TokenCheckResult>;

// Asks the service for the current user with `token` (already trimmed) and sends the one
// result. It never fails itself; a result for a dialog that has gone is dropped.
async::awaitable<void> token_check_task(std::string token, TokenCheckTx tx, rest::Seams seams);

// Where the dialogs' token checks go: the service, or where tests point them.
class TokenChecks {
 public:
  TokenChecks();  // the service
  explicit TokenChecks(rest::Seams seams);

  // Starts a check of `token` on the worker threads, detached; an exception escaping it is not
  // hidden.
  void start(async::executor workers, std::string token, TokenCheckTx tx) const;

 private:
  std::shared_ptr<const rest::Seams> seams_;
};

}  // namespace kestrel::main
