/*
 * Opens the terminal's event stream once and lets the account dialogs read it. When accounts are
 * picked, it wires the loop seams to the chosen store and the same stream, then runs the app loop.
 */
#include "main/process/run.hpp"

#include <memory>
#include <utility>

#include "main/process/choose_accounts.hpp"
#include "main/process/loop_seams.hpp"
#include "main/process/stop_signals.hpp"

namespace kestrel::main {

// The event stream is opened once, before the dialogs, and handed on to the main loop.
async::awaitable<Status> run(tui::Surface& surface, const Runtime& runtime, StopSignals& stop) {
  auto opened_events = term::open_terminal_events();
  if (!opened_events) co_return std::move(opened_events).error();
  std::unique_ptr<term::TermEvents> events = std::move(*opened_events);
  // The stop flag is set before the dialogs, so a caught signal ends them too.
  events->stop_on(stop.flag());
  auto picked = co_await choose(surface, *events, runtime);
  if (!picked) co_return std::move(picked).error();
  // An empty choice ends the run successfully without starting the loop.
  if (!*picked) co_return Status{};
  Chosen chosen = std::move(**picked);
  SessionSetup setup;
  setup.workers = runtime.workers;
  LoopSeams seams = loop_seams(runtime, std::move(setup), std::move(chosen.me));
  save_to(seams, std::make_shared<vault::Vault>(std::move(chosen.store)));
  // This must come after loop_seams, because it overwrites that function's default open_events
  // with the handed-on stream.
  seams.open_events = handing_on(std::move(events), stop.flag());
  co_return co_await run_app_loop(surface, std::move(chosen.accounts), std::move(chosen.user_id),
                                  std::move(chosen.password), std::move(seams));
}

}  // namespace kestrel::main
