#include "main/shared/task_handle.hpp"

#include <exception>

#include <boost/asio/co_spawn.hpp>

namespace kestrel::main {

TaskHandle TaskHandle::spawn(async::executor executor, async::awaitable<void> task) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  boost::asio::co_spawn(std::move(executor), std::move(task), [finished](std::exception_ptr failure) {
    finished->store(true);
    // Our tasks report failures as values; an escaped exception is a bug, so it is not hidden.
    if (failure) std::rethrow_exception(failure);
  });
  return TaskHandle(std::move(finished));
}

}  // namespace kestrel::main
