#include "main/entry.hpp"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>

#include "main/memory.hpp"
#include "main/run.hpp"
#include "main/stop_signals.hpp"
#include "main/terminal_modes.hpp"
#include "pgp/sodium.hpp"

namespace kestrel::main {
namespace {

namespace asio = boost::asio;

constexpr std::size_t blocking_threads = 4;

void write_line(const char* prefix, const Error& error) {
  std::fprintf(stderr, "%s%s\n", prefix, error.chain().c_str());
  std::fflush(stderr);
}

// Takes the terminal, runs, gives the terminal back, then reports. A failed run writes its
// "error: " line only once the terminal is back in its normal state. After SIGTERM, SIGHUP or
// SIGQUIT the status is 128 + the signal's number, whatever the run ended with.
asio::awaitable<int> main_body(Runtime runtime) {
  StopSignals stop(co_await asio::this_coro::executor);
  term::Terminal terminal;
  RealTerminalModes modes(terminal);
  auto taken = set_up_terminal(modes);
  if (!taken) {
    write_line("Error: ", taken.error());
    co_return 1;
  }
  const Status ran = co_await run(*taken->surface, runtime, stop);
  if (Status restored = restore_terminal(modes, *taken); !restored) {
    write_line("Error: ", restored.error());
    co_return stop.exit_status().value_or(1);
  }
  if (const std::optional<int> killed = stop.exit_status()) co_return *killed;
  if (!ran) {
    write_line("error: ", ran.error());
    co_return 1;
  }
  co_return 0;
}

// The worker threads of the network tasks, one per processor, and the small pool of blocking
// work. Stopping drops the tasks still waiting; blocking work already running is waited for.
class WorkerThreads {
 public:
  WorkerThreads() : guard_(asio::make_work_guard(workers_)), blocking_(blocking_threads) {
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { workers_.run(); });
  }
  ~WorkerThreads() {
    workers_.stop();
    for (auto& t : threads_) t.join();
    blocking_.join();
  }
  Runtime runtime() { return Runtime{workers_.get_executor(), blocking_.get_executor()}; }

 private:
  asio::io_context workers_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  asio::thread_pool blocking_;
  std::vector<std::thread> threads_;
};

}  // namespace

int entry() {
  limit_malloc_arenas();
  pgp::ensure_sodium();
  std::unique_ptr<WorkerThreads> threads;
  try {
    threads = std::make_unique<WorkerThreads>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Failed building the Runtime: %s\n", e.what());
    return 1;
  }
  asio::io_context main_thread;
  int status = 1;
  asio::co_spawn(main_thread, main_body(threads->runtime()), [&](std::exception_ptr fault, int result) {
    if (fault) std::rethrow_exception(fault);  // an internal fault, not a reported failure
    status = result;
  });
  main_thread.run();
  threads.reset();
  return status;
}

}  // namespace kestrel::main
