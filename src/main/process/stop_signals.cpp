#include "main/process/stop_signals.hpp"

#include <csignal>

namespace kestrel::main {

StopSignals::StopSignals(const async::executor& main_thread) : signals_(main_thread, SIGINT, SIGTERM, SIGHUP) {
  // Signals whose default is to end the process, which would leave the terminal as it is.
  for (const int number : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ})
    signals_.add(number);
  // The set stays installed with no wait pending after the first: later signals are held, not
  // acted on, so a second SIGTERM cannot cut the restore short.
  signals_.async_wait([flag = flag_](boost::system::error_code ec, int number) {
    if (!ec) flag.raise(number);
  });
}

void StopSignals::hold() {
  boost::system::error_code ignored;
  signals_.cancel(ignored);
}

std::optional<int> StopSignals::exit_status() const {
  if (auto number = caught()) return exit_status_after(*number);
  return std::nullopt;
}

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace kestrel::main
