#include "platform/term/crash_restore.hpp"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <string>

namespace kestrel::term {
namespace {

constexpr std::array fatal_signals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// What the handler writes, set before the handlers go in. Plain storage: the handler reads
// it and makes only async-signal-safe calls.
struct Prepared {
  int in = -1;
  int out = -1;
  bool has_settings = false;
  termios settings{};
  std::array<char, 256> bytes{};
  std::size_t length = 0;
};
Prepared prepared;
std::array<struct sigaction, fatal_signals.size()> previous{};
bool armed = false;
// Two threads may fault at once: the terminal is given back once.
std::atomic<bool> restoring{false};

// A stack of its own for the handler on the arming thread, so an overflowed stack still runs it.
alignas(16) std::array<char, 64 * 1024> signal_stack;
stack_t previous_stack{};

std::size_t index_of(int number) {
  for (std::size_t i = 0; i < fatal_signals.size(); ++i)
    if (fatal_signals[i] == number) return i;
  return 0;
}

void write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 100) <= 0) return;  // a terminal that takes nothing: give up, still die
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

extern "C" void on_fatal_signal(int number, siginfo_t* info, void*) {
  const int saved_errno = errno;
  if (!restoring.exchange(true)) {
    if (prepared.has_settings) ::tcsetattr(prepared.in, TCSANOW, &prepared.settings);
    write_all(prepared.out, prepared.bytes.data(), prepared.length);
  }
  // The handler that was there before takes the signal: a fault comes again when the faulting
  // instruction runs again on return; a signal that was sent is sent again, held until then.
  ::sigaction(number, &previous[index_of(number)], nullptr);
  if (info == nullptr || info->si_code <= 0) ::raise(number);
  errno = saved_errno;
}

}  // namespace

void arm_crash_restore(const Terminal& terminal, bool keyboard_enhanced) {
  const std::string bytes = restore_sequence(keyboard_enhanced);
  assert(bytes.size() <= prepared.bytes.size());
  prepared.in = terminal.input_fd();
  prepared.out = terminal.output_fd();
  prepared.has_settings = terminal.saved_settings() != nullptr;
  if (prepared.has_settings) prepared.settings = *terminal.saved_settings();
  prepared.length = std::min(bytes.size(), prepared.bytes.size());
  std::memcpy(prepared.bytes.data(), bytes.data(), prepared.length);
  restoring = false;
  if (armed) return;

  stack_t stack{};
  stack.ss_sp = signal_stack.data();
  stack.ss_size = signal_stack.size();
  ::sigaltstack(&stack, &previous_stack);
  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < fatal_signals.size(); ++i) ::sigaction(fatal_signals[i], &action, &previous[i]);
  armed = true;
}

void disarm_crash_restore() {
  if (!armed) return;
  for (std::size_t i = 0; i < fatal_signals.size(); ++i) ::sigaction(fatal_signals[i], &previous[i], nullptr);
  ::sigaltstack(&previous_stack, nullptr);
  armed = false;
}

}  // namespace kestrel::term
