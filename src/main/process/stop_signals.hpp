#pragma once

#include <optional>

#include <boost/asio/signal_set.hpp>

#include "platform/async/awaitable.hpp"
#include "platform/async/stop_flag.hpp"

namespace kestrel::main {

// SIGINT, SIGTERM, SIGHUP, SIGQUIT and the other signals that end a process by default
// (SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ), caught on the main thread. A caught signal raises the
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

 private:
  boost::asio::signal_set signals_;
  async::StopFlag flag_;
};

// A write to a pipe or socket whose reader is gone fails with EPIPE instead of killing the
// process, for the whole process: its threads, libraries and children started after.
void ignore_broken_pipes();

}  // namespace kestrel::main
