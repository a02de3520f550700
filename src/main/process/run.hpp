#pragma once

#include "main/process/runtime.hpp"
#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"
#include "platform/tui/surface.hpp"

// The run of the program once its terminal is set up: choose_accounts.hpp picks the accounts,
// loop_seams.hpp wires the main loop to the rest of the program.
namespace kestrel::main {

class StopSignals;

// Chooses the accounts and runs the main loop on the surface. A signal `stop` catches ends the
// dialogs or the loop as the end of the terminal's input does.
async::awaitable<Status> run(tui::Surface& surface, const Runtime& runtime, StopSignals& stop);

}  // namespace kestrel::main
