#pragma once

#include <memory>
#include <optional>

#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include "main/term_events.hpp"
#include "platform/async/awaitable.hpp"

namespace kestrel::main {

// SIGTERM, SIGHUP and SIGQUIT, caught on the main thread. A caught signal ends every event
// stream `guard` wrapped, as if the terminal's input had ended, so the dialogs and the main
// loop leave the way a quit does and the terminal is given back in its order. The first signal
// caught decides the exit status; later ones change nothing.
class StopSignals {
 public:
  // Installs the handlers on `main_thread`, which is where the guarded streams are read.
  explicit StopSignals(const async::executor& main_thread);
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The number of the signal caught; none while none was.
  std::optional<int> caught() const { return caught_; }
  // The exit status after a caught signal: 128 + its number.
  std::optional<int> exit_status() const;

  // `events`, ending once a signal is caught. The stream must not outlive this object.
  std::unique_ptr<TermEvents> guard(std::unique_ptr<TermEvents> events);

 private:
  class Guarded;
  void on_signal(int number);
  // Completes once a signal is caught (at once when one was).
  async::awaitable<void> stopped();

  boost::asio::signal_set signals_;
  boost::asio::steady_timer stop_;  // never expires; cancelled when a signal is caught
  std::optional<int> caught_;
};

}  // namespace kestrel::main
