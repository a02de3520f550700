#include "main/process/worker_threads.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>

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

struct WorkerThreads::Ends {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<bool> ended;  // by thread, in start order

  void mark(std::size_t index) {
    {
      std::lock_guard lock(mutex);
      ended[index] = true;
    }
    changed.notify_all();
  }
};

WorkerThreads::WorkerThreads(WorkerContexts& contexts, boost::asio::any_io_executor main_thread)
    : contexts_(&contexts),
      main_thread_(std::move(main_thread)),
      network_guard_(boost::asio::make_work_guard(contexts.network)),
      blocking_guard_(boost::asio::make_work_guard(contexts.blocking)),
      ends_(std::make_shared<Ends>()) {
  try {
    start(contexts.network, std::max(1u, std::thread::hardware_concurrency()));
    start(contexts.blocking, blocking_threads);
  } catch (...) {
    stop_within(std::chrono::milliseconds::max());  // the threads already started, before the failure goes on
    throw;
  }
}

void WorkerThreads::start(boost::asio::io_context& context, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    std::size_t index = 0;
    {
      std::lock_guard lock(ends_->mutex);
      index = ends_->ended.size();
      ends_->ended.push_back(false);
    }
    try {
      threads_.emplace_back([&context, main_thread = main_thread_, ends = ends_, index] {
        run_handing_faults_on(context, main_thread);
        ends->mark(index);
      });
    } catch (...) {
      ends_->mark(index);  // no thread to wait for
      throw;
    }
  }
}

bool WorkerThreads::stop_within(std::chrono::milliseconds grace) {
  contexts_->network.stop();
  contexts_->blocking.stop();
  std::unique_lock lock(ends_->mutex);
  const auto all_ended = [&] { return std::all_of(ends_->ended.begin(), ends_->ended.end(), [](bool e) { return e; }); };
  if (grace == std::chrono::milliseconds::max()) ends_->changed.wait(lock, all_ended);
  else ends_->changed.wait_for(lock, grace, all_ended);
  const std::vector<bool> ended = ends_->ended;
  lock.unlock();
  bool joined_all = true;
  for (std::size_t i = 0; i < threads_.size(); ++i) {
    if (!threads_[i].joinable()) continue;
    if (ended[i]) {
      threads_[i].join();
    } else {
      threads_[i].detach();
      joined_all = false;
    }
  }
  return joined_all;
}

}  // namespace kestrel::main
