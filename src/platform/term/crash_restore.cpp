#include "platform/term/crash_restore.hpp"

#include <fcntl.h>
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
#include <string_view>

#include "platform/async/signal_stack.hpp"
#include "platform/term/ending_signals.hpp"

namespace kestrel::term {
namespace {

// Bytes to write, in plain storage.
struct Bytes {
  std::array<char, 256> bytes{};
  std::size_t length = 0;

  void fill(std::string_view from) {
    assert(from.size() <= bytes.size());
    length = std::min(from.size(), bytes.size());
    std::memcpy(bytes.data(), from.data(), length);
  }
};

// What the handler writes, set before the handlers go in. Plain storage: the handler reads
// it and makes only async-signal-safe calls.
struct Prepared {
  int in = -1;
  int out = -1;
  bool has_settings = false;
  termios settings{};
  Bytes restore;
};
Prepared prepared;

// What is written before the restore sequence, given while armed: two slots, so that the one a
// handler may be reading is never the one being filled. -1 while there is none.
std::array<Bytes, 2> before_slots{};
std::atomic<int> before_slot{-1};

// The handlers found when armed, by signal number, and which of them were replaced.
std::array<struct sigaction, NSIG> previous{};
std::array<bool, NSIG> replaced{};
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
// How long the restore itself may take to be written: a terminal stopped by Ctrl-s (XOFF), or a
// pseudo-terminal whose reader has stopped reading, takes nothing, and a blocking write to it
// would never return. Less than the others' wait, so the first thread ends before they give up.
constexpr long write_limit_ns = 1'000'000'000;

// The main thread's own stack for the handler; the threads the program starts get theirs from
// async::start_thread.
std::optional<async::SignalStack> main_signal_stack;

int* futex_word() { return reinterpret_cast<int*>(&restore_state); }

long now_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1'000'000'000L + t.tv_nsec;
}

// Writes without blocking, waiting for room until `deadline` at most. The descriptor is made
// non-blocking for the write alone: its open file is shared with the shell that started us.
void write_until(int fd, const Bytes& what, long deadline) {
  const char* bytes = what.bytes.data();
  std::size_t length = what.length;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) break;
    const long left = deadline - now_ns();
    if (left <= 0) break;  // a terminal that takes nothing: give up, still die
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(left / 1'000'000 + 1));
  }
  if (flags >= 0 && !(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags);
}

void give_the_terminal_back() {
  if (prepared.has_settings) ::tcsetattr(prepared.in, TCSANOW, &prepared.settings);
  const long deadline = now_ns() + write_limit_ns;
  if (const int slot = before_slot.load(std::memory_order_acquire); slot >= 0)
    write_until(prepared.out, before_slots[slot], deadline);
  write_until(prepared.out, prepared.restore, deadline);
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
  const struct sigaction& before = previous[static_cast<std::size_t>(number)];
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
  ::_exit(128 + number);  // not reached: the default action of every signal armed ends the process
}

extern "C" void on_fatal_signal(int number, siginfo_t* info, void* context) {
  give_back_once();
  end_by(number, info, context);
}

}  // namespace

void arm_crash_restore(const Terminal& terminal, bool keyboard_enhanced) {
  prepared.in = terminal.input_fd();
  prepared.out = terminal.output_fd();
  prepared.has_settings = terminal.saved_settings() != nullptr;
  if (prepared.has_settings) prepared.settings = *terminal.saved_settings();
  prepared.restore.fill(restore_sequence(keyboard_enhanced));
  restore_state = untouched;
  restoring_thread = 0;
  if (armed) return;

  main_signal_stack.emplace();
  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int number : signals_ending_by_default()) {
    const auto at = static_cast<std::size_t>(number);
    if (::sigaction(number, nullptr, &previous[at]) != 0) continue;
    // A fault is taken whatever handles it now (a sanitizer's report has its turn after); any
    // other signal only where nothing has it yet: one the program catches for its own use, or
    // ignores, is left to it.
    const bool taken = (previous[at].sa_flags & SA_SIGINFO) || previous[at].sa_handler != SIG_DFL;
    if (taken && !reports_a_fault(number)) continue;
    replaced[at] = ::sigaction(number, &action, nullptr) == 0;
  }
  armed = true;
}

void crash_restore_writes_first(std::string_view bytes) {
  const int slot = before_slot.load() == 0 ? 1 : 0;
  before_slots[slot].fill(bytes);
  before_slot.store(slot, std::memory_order_release);
}

void disarm_crash_restore() {
  if (!armed) return;
  for (std::size_t number = 0; number < replaced.size(); ++number) {
    if (!replaced[number]) continue;
    ::sigaction(static_cast<int>(number), &previous[number], nullptr);
    replaced[number] = false;
  }
  main_signal_stack.reset();
  before_slot = -1;
  armed = false;
}

}  // namespace kestrel::term
