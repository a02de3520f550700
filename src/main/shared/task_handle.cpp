/*
 * Spawns a detached task whose completion sets a shared atomic flag, the same flag the returned
 * handle later reads.
 */
#include "main/shared/task_handle.hpp"

#include "platform/async/detached.hpp"

namespace kestrel::main {

TaskHandle TaskHandle::spawn(async::executor executor, async::awaitable<void> task) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  async::spawn_detached(executor, std::move(task), [finished] { finished->store(true); });
  return TaskHandle(std::move(finished));
}

}  // namespace kestrel::main
