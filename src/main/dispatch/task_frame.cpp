/*
 * Hands each session task to the workers through TaskHandle::spawn, detached.
 */
#include "main/dispatch/task_frame.hpp"

#include "main/shared/task_handle.hpp"

namespace kestrel::main {

void TaskStarter::start(async::awaitable<void> task) const { TaskHandle::spawn(workers, std::move(task)); }

}  // namespace kestrel::main
