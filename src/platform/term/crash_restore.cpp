#include "platform/term/crash_restore.hpp"

#include <linux/futex.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "platform/async/signal_stack.hpp"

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

// Several threads may fault at once. The first gives the terminal back; the others wait for it
// to finish, since the first of them to die takes the whole process, the restore half written.
// A futex word: a handler may neither lock nor allocate.
enum : int { untouched, restoring, restored };
std::atomic<int> restore_state{untouched};
std::atomic<pid_t> restoring_thread{0};
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
// A restore that never ends (a terminal that takes nothing) must not keep the process alive.
constexpr long restore_wait_ns = 2'000'000'000;

// The main thread's own stack for the handler; the threads the program starts get theirs from
// async::start_thread.
std::optional<async::SignalStack> main_signal_stack;

int* futex_word() { return reinterpret_cast<int*>(&restore_state); }

std::size_t index_of(int number) {
  for (std::size_t i = 0; i < fatal_signals.size(); ++i)
    if (fatal_signals[i] == number) return i;
  return 0;
}

long now_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1'000'000'000L + t.tv_nsec;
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

void give_the_terminal_back() {
  if (prepared.has_settings) ::tcsetattr(prepared.in, TCSANOW, &prepared.settings);
  write_all(prepared.out, prepared.bytes.data(), prepared.length);
}

// The first handler in gives the terminal back; any other waits until it has, unless it runs
// on the thread that is restoring (a second fault inside the restore).
void give_back_once() {
  const auto self = static_cast<pid_t>(::syscall(SYS_gettid));
  int expected = untouched;
  if (restore_state.compare_exchange_strong(expected, restoring)) {
    restoring_thread = self;
    give_the_terminal_back();
    restore_state = restored;
    ::syscall(SYS_futex, futex_word(), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    return;
  }
  if (restoring_thread == self) return;
  const long deadline = now_ns() + restore_wait_ns;
  while (restore_state == restoring) {
    const long left = deadline - now_ns();
    if (left <= 0) return;
    const timespec wait{left / 1'000'000'000L, left % 1'000'000'000L};
    ::syscall(SYS_futex, futex_word(), FUTEX_WAIT_PRIVATE, restoring, &wait, nullptr, 0);
  }
}

// The handler found when armed has its turn (a sanitizer's report), then the signal's default
// action ends the process, whatever the signal's kind: a fault that would not come again on
// return (a trap, a refused system call) or a signal sent by another process or by raise().
// Blocked while its handler runs, the signal is let through for that.
[[noreturn]] void end_by(int number, siginfo_t* info, void* context) {
  const struct sigaction& before = previous[index_of(number)];
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction != nullptr) before.sa_sigaction(number, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(number);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(number, &fallback, nullptr);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, number);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(number);
  ::_exit(128 + number);  // not reached: the default action of every one of them ends the process
}

extern "C" void on_fatal_signal(int number, siginfo_t* info, void* context) {
  give_back_once();
  end_by(number, info, context);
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
  restore_state = untouched;
  restoring_thread = 0;
  if (armed) return;

  main_signal_stack.emplace();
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
  main_signal_stack.reset();
  armed = false;
}

}  // namespace kestrel::term
