#pragma once

#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "main/run.hpp"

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
// Dropping this stops both contexts, which drops the tasks still waiting, and waits for the
// threads, so blocking work already running is waited for.
class WorkerThreads {
 public:
  WorkerThreads(WorkerContexts& contexts, boost::asio::any_io_executor main_thread);
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;
  ~WorkerThreads() { stop(); }

 private:
  using Guard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

  void start(boost::asio::io_context& context, unsigned count);
  void stop();

  WorkerContexts* contexts_;
  boost::asio::any_io_executor main_thread_;
  Guard network_guard_;
  Guard blocking_guard_;
  std::vector<std::thread> threads_;
};

}  // namespace kestrel::main
