#include "platform/term/ending_signals.hpp"

#include <signal.h>

#include <algorithm>
#include <array>

namespace kestrel::term {
namespace {

// The signals whose default action leaves the process running: ignored, stopped or continued.
constexpr std::array kept_alive_by_default{SIGCHLD, SIGCONT, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGURG, SIGWINCH};
constexpr std::array faults{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
// The first real-time number of the kernel; the C library takes those below its SIGRTMIN.
constexpr int first_real_time = 32;

template <std::size_t N>
bool in(const std::array<int, N>& set, int number) {
  return std::find(set.begin(), set.end(), number) != set.end();
}

}  // namespace

std::vector<int> signals_ending_by_default() {
  std::vector<int> out;
  for (int number = 1; number <= SIGRTMAX; ++number) {
    if (number == SIGKILL || in(kept_alive_by_default, number)) continue;
    if (number >= first_real_time && number < SIGRTMIN) continue;
    out.push_back(number);
  }
  return out;
}

bool reports_a_fault(int number) { return in(faults, number); }

}  // namespace kestrel::term
