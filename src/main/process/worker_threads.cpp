#include "main/process/worker_threads.hpp"

#include <algorithm>
#include <exception>
#include <thread>

#include <boost/asio/post.hpp>

namespace kestrel::main {
namespace {

constexpr unsigned blocking_threads = 4;

// Runs `context` until it is stopped. An escaped exception is handed to the main thread,
// which rethrows it; this thread then ends.
void run_handing_faults_on(boost::asio::io_context& context, const boost::asio::any_io_executor& main_thread) {
  try {
    context.run();
  } catch (...) {
    boost::asio::post(main_thread, [fault = std::current_exception()] { std::rethrow_exception(fault); });
  }
}

}  // namespace

WorkerThreads::WorkerThreads(WorkerContexts& contexts, boost::asio::any_io_executor main_thread)
    : contexts_(&contexts),
      main_thread_(std::move(main_thread)),
      network_guard_(boost::asio::make_work_guard(contexts.network)),
      blocking_guard_(boost::asio::make_work_guard(contexts.blocking)) {
  try {
    start(contexts.network, std::max(1u, std::thread::hardware_concurrency()));
    start(contexts.blocking, blocking_threads);
  } catch (...) {
    stop_within(async::ThreadGroup::forever);  // the threads already started, before the failure goes on
    throw;
  }
}

void WorkerThreads::start(boost::asio::io_context& context, unsigned count) {
  for (unsigned i = 0; i < count; ++i)
    threads_.start([&context, main_thread = main_thread_] { run_handing_faults_on(context, main_thread); });
}

bool WorkerThreads::stop_within(std::chrono::milliseconds grace) {
  contexts_->network.stop();
  contexts_->blocking.stop();
  return threads_.join_within(grace);
}

}  // namespace kestrel::main
