#include "main/startup/token_check.hpp"

#include "main/shared/task_handle.hpp"
#include "rest/users.hpp"

namespace kestrel::main {

async::awaitable<void> token_check_task(std::string token, TokenCheckTx tx, rest::Seams seams) {
  auto rest = rest::Rest::create(std::move(token), std::move(seams));
  if (!rest) {
    tx.send(std::move(rest).error());
    co_return;
  }
  auto me = co_await rest::me(*rest);
  tx.send(std::move(me));
}

void start_token_check(async::executor workers, std::string token, TokenCheckTx tx, rest::Seams seams) {
  TaskHandle::spawn(std::move(workers), token_check_task(std::move(token), std::move(tx), std::move(seams)));
}

}  // namespace kestrel::main
