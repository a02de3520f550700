#pragma once

#include <optional>

#include <boost/asio/signal_set.hpp>

#include "platform/async/awaitable.hpp"
#include "platform/async/stop_flag.hpp"

namespace kestrel::main {

// SIGINT, SIGTERM, SIGHUP and every other signal that ends a process by default and is not a
// fault or a broken pipe (SIGQUIT, SIGUSR1, SIGALRM, SIGPWR, SIGIO, the real-time ones...),
// caught on the main thread. A caught signal raises the
// flag every reader of the terminal selects on (term::TermEvents::stop), so the dialogs and the main
// loop leave the way a quit does and the terminal is given back in its order. The first signal
// caught decides the exit status; later ones change nothing.
class StopSignals {
 public:
  // Installs the handlers on `main_thread`, where the terminal's readers run.
  explicit StopSignals(const async::executor& main_thread);
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The number of the signal caught; none while none was.
  std::optional<int> caught() const { return flag_.raised(); }
  // The exit status after a caught signal: 128 + its number.
  std::optional<int> exit_status() const;

  // Raised with the signal's number once one is caught.
  const async::StopFlag& flag() const { return flag_; }

  // Stops waiting for signals, so the main thread can run out of work: those that come from now
  // on are still caught, and held, until the set goes.
  void hold();

 private:
  boost::asio::signal_set signals_;
  async::StopFlag flag_;
};

// The exit status of a run that a signal ended: 128 + its number, as a shell reports it.
constexpr int exit_status_after(int signal_number) { return 128 + signal_number; }

// A write to a pipe or socket whose reader is gone fails with EPIPE instead of killing the
// process, for the whole process: its threads, libraries and children started after.
void ignore_broken_pipes();

}  // namespace kestrel::main
