#include "main/process/stop_signals.hpp"

#include <csignal>

#include "platform/term/ending_signals.hpp"

namespace kestrel::main {

StopSignals::StopSignals(const async::executor& main_thread) : signals_(main_thread, SIGINT, SIGTERM, SIGHUP) {
  // Every other signal whose default is to end the process, sent to it from outside: the program
  // ends as on a quit. A fault cannot be waited on (its thread cannot go on), and a write to a
  // closed pipe fails instead (ignore_broken_pipes).
  for (const int number : term::signals_ending_by_default()) {
    if (term::reports_a_fault(number) || number == SIGPIPE || number == SIGINT || number == SIGTERM ||
        number == SIGHUP)
      continue;
    boost::system::error_code refused;  // a number the system will not let a handler take
    signals_.add(number, refused);
  }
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
