/*
 * Runs one token check on a worker executor: builds a REST client from the token and the seams,
 * asks for the current user, and sends one result on each path.
 */
#include "main/startup/token_check.hpp"

#include "main/shared/task_handle.hpp"
#include "rest/rest.hpp"
#include "rest/users.hpp"

namespace kestrel::main {

async::awaitable<void> token_check_task(std::string token, TokenCheckTx tx, rest::Seams seams) {
  auto rest = rest::Rest::create(std::move(token), std::move(seams));
  // When the client cannot be built, its error is sent in place of a user.
  if (!rest) {
    tx.send(std::move(rest).error());
    co_return;
  }
  auto me = co_await rest::me(*rest);
  tx.send(std::move(me));
}

TokenChecks::TokenChecks() : TokenChecks(rest::Seams{}) {}

TokenChecks::TokenChecks(rest::Seams seams) : seams_(std::make_shared<const rest::Seams>(std::move(seams))) {}

void TokenChecks::start(async::executor workers, std::string token, TokenCheckTx tx) const {
  TaskHandle::spawn(std::move(workers), token_check_task(std::move(token), std::move(tx), *seams_));
}

}  // namespace kestrel::main
