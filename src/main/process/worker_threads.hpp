#pragma once

#include <chrono>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "main/process/runtime.hpp"
#include "platform/async/thread_group.hpp"

namespace kestrel::main {

// The contexts of the work that runs off the main thread: the network tasks and the blocking
// work. They are kept apart from their threads so that they can outlive the main thread's
// context, whose coroutines still hold objects of theirs when it is destroyed.
struct WorkerContexts {
  boost::asio::io_context network;
  boost::asio::io_context blocking;

  Runtime runtime() { return Runtime{network.get_executor(), blocking.get_executor()}; }
};

// The threads running the worker contexts: one per processor for the network, a few for the
// blocking work. An exception escaping a task ends its thread and is rethrown on
// `main_thread`, so it ends the program there like an exception of the main thread's own.
class WorkerThreads {
 public:
  WorkerThreads(WorkerContexts& contexts, boost::asio::any_io_executor main_thread);
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;
  // Stops and waits for every thread, however long the work they are inside takes.
  ~WorkerThreads() { stop_within(async::ThreadGroup::forever); }

  // Stops both contexts, which drops the tasks still waiting, and gives the threads up to
  // `grace` to end (`async::ThreadGroup::join_within`). True when every thread ended and was
  // joined. False when some are still inside work that blocks (a host-name lookup that hangs):
  // they are left to it, so the contexts and everything their work holds must outlive them,
  // which only the end of the process does.
  bool stop_within(std::chrono::milliseconds grace);

 private:
  using Guard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

  void start(boost::asio::io_context& context, unsigned count);

  WorkerContexts* contexts_;
  boost::asio::any_io_executor main_thread_;
  Guard network_guard_;
  Guard blocking_guard_;
  async::ThreadGroup threads_;
};

}  // namespace kestrel::main
