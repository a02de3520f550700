#pragma once

#include <cstdio>
#include <functional>

#include "main/process/run.hpp"
#include "main/process/terminal_modes.hpp"

namespace kestrel::main {

// What runs while the terminal is taken: `run`, or a stand-in in tests.
using Program = std::function<async::awaitable<Status>(tui::Surface&, const Runtime&, StopSignals&)>;

// The program's life around `program`: the worker threads, the terminal taken and given back,
// and the final line on `errors`. An exception escaping `program`, any other work of the main
// thread or a task on a worker thread ends the run as a failure carrying its text. Returns the
// exit status: 128 + the number of a stopping signal, 1 after any failure, 0 otherwise; a
// terminal gone away under the run ends it quietly, with the status of a hang-up. When
// work off the main thread is stuck in a blocking call at the end, the process ends with that
// status instead of returning, without waiting for the work.
int run_on_terminal(TerminalModes& modes, const Program& program, std::FILE* errors);

// The whole program: libsodium, the real terminal and `run`.
int entry();

}  // namespace kestrel::main
