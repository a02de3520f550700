#include "main/process/entry.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "main/process/core_dumps.hpp"
#include "main/process/stop_signals.hpp"
#include "main/process/worker_threads.hpp"
#include "main/shared/memory.hpp"
#include "platform/crypto/sodium.hpp"

namespace kestrel::main {
namespace {

namespace asio = boost::asio;

// How long the end of the program waits for work still running off the main thread, which is
// dropped unfinished: nothing it does is saved (the vault is written on the main thread).
constexpr std::chrono::milliseconds blocked_work_grace{100};

void write_line(std::FILE* errors, const char* prefix, const Error& error) {
  std::fprintf(errors, "%s%s\n", prefix, error.chain().c_str());
  std::fflush(errors);
}

// How the main thread's run ended: the program's result, and the exit status of the stopping
// signal when one was caught.
struct Ran {
  Status status;
  std::optional<int> killed;
};

// The program, then the stop signals held: from its end on they are no longer acted on, and the
// main thread can finish.
asio::awaitable<Ran> run_program(const Program& program, tui::Surface& surface, Runtime runtime, StopSignals& stop) {
  Status status = co_await program(surface, runtime, stop);
  stop.hold();
  co_return Ran{std::move(status), stop.exit_status()};
}

// Runs the main thread until the program ends. An exception out of its run, whether thrown
// there or handed over by a worker thread, stops it and becomes the run's error; the
// coroutines then left waiting are destroyed with the context.
Ran run_main_thread(asio::io_context& main_thread, const Program& program, tui::Surface& surface,
                    const Runtime& runtime, StopSignals& stop) {
  Ran ran;
  asio::co_spawn(main_thread, run_program(program, surface, runtime, stop), [&](std::exception_ptr fault, Ran result) {
    if (fault) std::rethrow_exception(fault);
    ran = std::move(result);
  });
  try {
    main_thread.run();
  } catch (const std::exception& fault) {
    return Ran{Error(fault.what()), std::nullopt};
  } catch (...) {
    return Ran{Error("an exception of unknown type"), std::nullopt};
  }
  return ran;
}

// Takes the terminal, runs, gives the terminal back, then reports: a failed run writes its
// "error: " line only once the terminal is back in its normal state. After a stopping signal
// (SIGTERM, SIGUSR1 and the like) the status is 128 + the signal's number, whatever the run ended with.
// A terminal that has gone away (the pane killed, the remote login closed) cannot be given
// back, and there is no one left to read a line about it: the program ends quietly, as the
// hang-up that came or was due would end it.
int run_with_threads(TerminalModes& modes, const Program& program, std::FILE* errors, asio::io_context& main_thread,
                     const Runtime& runtime, StopSignals& stop) {
  auto taken = set_up_terminal(modes);
  if (!taken) {
    write_line(errors, "Error: ", taken.error());
    return 1;
  }
  const Ran ran = run_main_thread(main_thread, program, *taken->surface, runtime, stop);
  if (Status restored = restore_terminal(modes, *taken); !restored) {
    if (modes.terminal_gone()) {
      taken->surface->forget_terminal();
      return ran.killed.value_or(exit_status_after(SIGHUP));
    }
    write_line(errors, "Error: ", restored.error());
    return ran.killed.value_or(1);
  }
  if (ran.killed) return *ran.killed;
  if (!ran.status) {
    write_line(errors, "error: ", ran.status.error());
    return 1;
  }
  return 0;
}

}  // namespace

// The worker contexts outlive the main thread's context, whose coroutines may hold their
// objects; the worker threads are joined before the main thread's context goes, since a fault
// of theirs is posted to it. A thread still inside blocking work once the terminal is back
// (a read stuck in the file system, a host-name lookup that hangs) is not waited for: the
// process ends there, before anything its work holds is destroyed. The stop signals are caught
// from before the terminal is taken until the threads are gone, so that no signal (a second
// SIGTERM, the hang-up that follows a killed pane's) ends the process by its default action
// halfway through taking or giving back the terminal.
int run_on_terminal(TerminalModes& modes, const Program& program, std::FILE* errors) {
  WorkerContexts contexts;
  asio::io_context main_thread;
  StopSignals stop(main_thread.get_executor());
  std::unique_ptr<WorkerThreads> threads;
  try {
    threads = std::make_unique<WorkerThreads>(contexts, main_thread.get_executor());
  } catch (const std::exception& e) {
    std::fprintf(errors, "Failed building the Runtime: %s\n", e.what());
    return 1;
  }
  const int status = run_with_threads(modes, program, errors, main_thread, contexts.runtime(), stop);
  if (!threads->stop_within(blocked_work_grace)) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

int entry() {
  if (Status guarded = forbid_core_dumps(); !guarded) {
    write_line(stderr, "error: ", guarded.error());
    return 1;
  }
  ignore_broken_pipes();
  tune_malloc();
  crypto::ensure_sodium();
  term::Terminal terminal;
  RealTerminalModes modes(terminal);
  return run_on_terminal(modes, run, stderr);
}

}  // namespace kestrel::main
