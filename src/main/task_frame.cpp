/*
 * Starts each given task on the worker executor, detached, so nothing waits for it.
 */
#include "main/task_frame.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

namespace kestrel::main {

void TaskStarter::start(async::awaitable<void> task) const {
  boost::asio::co_spawn(workers, std::move(task), boost::asio::detached);
}

}  // namespace kestrel::main
