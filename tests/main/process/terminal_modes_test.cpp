#include "main/process/terminal_modes.hpp"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pty.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "main/process/worker_threads.hpp"
#include "recording_modes.hpp"

namespace kestrel::main {
namespace {

using testing::RecordingModes;
using Steps = std::vector<std::string>;

TEST(TerminalModes, SetUpAndRestoreInTheirOrders) {
  RecordingModes modes;
  auto taken = set_up_terminal(modes);
  ASSERT_TRUE(taken);
  EXPECT_EQ(modes.steps, (Steps{"raw on", "alternate on", "mouse on", "focus on", "paste on", "meta on", "keyboard push"}));
  EXPECT_TRUE(taken->keyboard_enhanced);
  EXPECT_TRUE(taken->surface->cursor_hidden());
  EXPECT_FALSE(modes.screen.cursor_visible());

  modes.steps.clear();
  ASSERT_TRUE(restore_terminal(modes, *taken));
  EXPECT_EQ(modes.steps, (Steps{"keyboard pop", "raw off", "alternate off", "mouse off", "focus off", "paste off", "meta back"}));
  EXPECT_FALSE(taken->surface->cursor_hidden());
  EXPECT_TRUE(modes.screen.cursor_visible());
}

TEST(TerminalModes, RefusedOrFailedKeyboardEnhancementIsNeitherAnErrorNorPopped) {
  for (const bool refuse : {true, false}) {
    RecordingModes modes;
    modes.refuse_keyboard = refuse;
    if (!refuse) modes.fail = "keyboard push";
    auto taken = set_up_terminal(modes);
    ASSERT_TRUE(taken);
    EXPECT_FALSE(taken->keyboard_enhanced);
    modes.steps.clear();
    ASSERT_TRUE(restore_terminal(modes, *taken));
    EXPECT_EQ(modes.steps, (Steps{"raw off", "alternate off", "mouse off", "focus off", "paste off", "meta back"}));
  }
}

TEST(TerminalModes, FailedSetUpStepUndoesTheStepsTakenInRestoreOrder) {
  const std::pair<const char*, Steps> cases[] = {
      {"raw on", {"raw on"}},
      {"alternate on", {"raw on", "alternate on", "raw off"}},
      {"mouse on", {"raw on", "alternate on", "mouse on", "raw off", "alternate off"}},
      {"focus on", {"raw on", "alternate on", "mouse on", "focus on", "raw off", "alternate off", "mouse off"}},
      {"paste on",
       {"raw on", "alternate on", "mouse on", "focus on", "paste on", "raw off", "alternate off", "mouse off", "focus off"}},
      {"meta on",
       {"raw on", "alternate on", "mouse on", "focus on", "paste on", "meta on", "raw off", "alternate off", "mouse off",
        "focus off", "paste off"}},
  };
  for (const auto& [failing, want] : cases) {
    RecordingModes modes;
    modes.fail = failing;
    auto taken = set_up_terminal(modes);
    ASSERT_FALSE(taken) << failing;
    EXPECT_EQ(taken.error().chain(), std::string(failing) + ": refused");
    EXPECT_EQ(modes.steps, want) << failing;
  }
}

TEST(TerminalModes, FailedCursorHideUndoesEverythingTaken) {
  RecordingModes modes;
  modes.screen.fail_hide = true;
  auto taken = set_up_terminal(modes);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().chain(), "hide the cursor: refused");
  EXPECT_EQ(modes.steps,
            (Steps{"raw on", "alternate on", "mouse on", "focus on", "paste on", "meta on", "keyboard push",
                   "keyboard pop", "raw off", "alternate off", "mouse off", "focus off", "paste off", "meta back"}));
}

TEST(TerminalModes, RestoreStopsAtTheFirstFailingStep) {
  const std::pair<const char*, Steps> cases[] = {
      {"raw off", {"keyboard pop", "raw off"}},
      {"alternate off", {"keyboard pop", "raw off", "alternate off"}},
      {"mouse off", {"keyboard pop", "raw off", "alternate off", "mouse off"}},
      {"focus off", {"keyboard pop", "raw off", "alternate off", "mouse off", "focus off"}},
      {"paste off", {"keyboard pop", "raw off", "alternate off", "mouse off", "focus off", "paste off"}},
      {"keyboard pop",
       {"keyboard pop", "raw off", "alternate off", "mouse off", "focus off", "paste off", "meta back"}},  // ignored
  };
  for (const auto& [failing, want] : cases) {
    RecordingModes modes;
    auto taken = set_up_terminal(modes);
    ASSERT_TRUE(taken);
    modes.steps.clear();
    modes.fail = failing;
    const Status restored = restore_terminal(modes, *taken);
    EXPECT_EQ(restored.has_value(), std::string(failing) == "keyboard pop") << failing;
    EXPECT_EQ(modes.steps, want) << failing;
  }
}

// A fault while the terminal is taken: in a child on a pseudo-terminal, since the fault kills it.
class TakenPty {
 public:
  TakenPty() { EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  ~TakenPty() {
    ::close(master_);
    ::close(slave_);
  }
  int slave() const { return slave_; }

  // Runs `child` on the slave side in a child process until it ends, or kills it after `limit`;
  // returns its wait status, with everything it wrote in `written`.
  int run(const std::function<void(int slave)>& child, std::string& written,
          std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const pid_t pid = ::fork();
    if (pid == 0) {
      child(slave_);
      ::_exit(100);
    }
    int status = 0;
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 2) > 0) {
        char buf[512];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
          written.append(buf, static_cast<std::size_t>(n));
          continue;  // read until nothing is left
        }
      }
      if (::waitpid(pid, &status, WNOHANG) == pid) break;
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        break;
      }
    }
    char buf[512];
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;) written.append(buf, static_cast<std::size_t>(n));
    return status;
  }

 private:
  int master_ = -1, slave_ = -1;
};

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}


using Fault = std::function<void(TerminalModes&, TakenTerminal&)>;

// The terminal taken as the program takes it, then `fault`. No core is written, and a
// sanitizer's own handler (which would report and exit instead of dying) is put aside first
// for the default one, or for `segv_handler`.
void take_the_terminal_then(int slave, const Fault& fault, void (*segv_handler)(int) = SIG_DFL) {
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  for (const int number : {SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(number, SIG_DFL);
  std::signal(SIGSEGV, segv_handler);
  term::Terminal terminal(slave, slave);
  RealTerminalModes modes(terminal);
  auto taken = set_up_terminal(modes);
  if (!taken) ::_exit(101);
  fault(modes, *taken);
}

// A store the processor refuses: to a page mapped without access, which the sanitizers let
// through to the fault (a null pointer or a division by zero they would report and stop at).
void write_bad_address() {
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) ::_exit(103);
  *static_cast<volatile int*>(page) = 1;
}

// How a child that took the terminal ended, and what of the terminal's return is missing: "" when
// the restore sequence came whole and last and raw mode was left.
struct Ending {
  int status = 0;
  std::string missing;
};

Ending take_the_terminal_in_a_child_then(const Fault& fault) {
  TakenPty pty;
  termios before{};
  if (::tcgetattr(pty.slave(), &before) != 0) return {0, "no terminal"};
  std::string written;
  Ending ending;
  ending.status = pty.run([&](int slave) { take_the_terminal_then(slave, fault); }, written);
  if (written.find("\x1b[?1049h") == std::string::npos) ending.missing += " (the terminal was never taken)";
  if (!written.ends_with(term::restore_sequence(true))) {
    const std::string tail = written.substr(written.size() - std::min<std::size_t>(written.size(), 40));
    ending.missing += " the restore sequence did not come last, the end: " + ::testing::PrintToString(tail);
  }
  termios after{};
  if (::tcgetattr(pty.slave(), &after) != 0 || !same_settings(after, before)) ending.missing += " raw mode was not left";
  return ending;
}

// A breakpoint: the processor goes on after it once the handler returns.
void hit_a_breakpoint() {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("int3");
#else
  ::raise(SIGTRAP);
#endif
}

// A system call refused by a seccomp filter: the call is skipped, and the thread goes on after
// it once the handler returns.
void make_a_refused_system_call() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getppid, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    ::_exit(104);
  ::syscall(SYS_getppid);
}

TEST(CrashRestore, AFatalSignalGivesTheTerminalBackBeforeTheProcessDies) {
  const struct {
    const char* name;
    int number;
    std::function<void()> fault;
  } cases[] = {
      {"a bad address", SIGSEGV, write_bad_address},
      {"SIGSEGV sent", SIGSEGV, [] { ::kill(::getpid(), SIGSEGV); }},
      {"abort", SIGABRT, [] { std::abort(); }},
      {"SIGFPE", SIGFPE, [] { ::raise(SIGFPE); }},
      {"SIGBUS", SIGBUS, [] { ::raise(SIGBUS); }},
      {"SIGILL", SIGILL, [] { ::raise(SIGILL); }},
      {"a breakpoint", SIGTRAP, hit_a_breakpoint},
      {"a refused system call", SIGSYS, make_a_refused_system_call},
      {"SIGSYS sent", SIGSYS, [] { ::kill(::getpid(), SIGSYS); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ending ending = take_the_terminal_in_a_child_then([&](TerminalModes&, TakenTerminal&) { c.fault(); });
    const bool killed = WIFSIGNALED(ending.status);
    EXPECT_TRUE(killed) << "ended with status " << WEXITSTATUS(ending.status);
    if (killed) {
      EXPECT_EQ(WTERMSIG(ending.status), c.number);
    }
    EXPECT_EQ(ending.missing, "");
  }
}

extern "C" void report_and_exit(int) {
  constexpr std::string_view said = "handled";
  [[maybe_unused]] auto n = ::write(STDOUT_FILENO, said.data(), said.size());
  ::_exit(7);
}

extern "C" void report_and_return(int) {
  constexpr std::string_view said = "handled";
  [[maybe_unused]] auto n = ::write(STDOUT_FILENO, said.data(), said.size());
}

// The handler found when armed has its turn after the restore; one that returns does not keep
// the process alive.
TEST(CrashRestore, AHandlerThatWasThereTakesTheSignalAfterTheRestore) {
  const struct {
    const char* name;
    void (*handler)(int);
    std::function<void()> fault;
    bool exits;  // else dies of the signal
  } cases[] = {
      {"a handler that exits", report_and_exit, write_bad_address, true},
      {"a handler that returns", report_and_return, [] { ::kill(::getpid(), SIGSEGV); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TakenPty pty;
    std::string written;
    const int status = pty.run(
        [&](int slave) {
          ::dup2(slave, STDOUT_FILENO);
          take_the_terminal_then(slave, [&](TerminalModes&, TakenTerminal&) { c.fault(); }, c.handler);
        },
        written);
    if (c.exits) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 7);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << "ended with status " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    }
    EXPECT_TRUE(written.ends_with(term::restore_sequence(true) + "handled")) << ::testing::PrintToString(written);
  }
}

// The first fault gives the terminal back; the process must not die of another thread's
// before that is written whole.
TEST(CrashRestore, ThreadsFaultingTogetherLeaveTheTerminalGivenBackEveryTime) {
  constexpr int runs = 200;
  constexpr int faulting = 4;
  int broken = 0;
  std::string first_broken;
  for (int run = 0; run < runs; ++run) {
    Ending ending = take_the_terminal_in_a_child_then([](TerminalModes&, TakenTerminal&) {
      std::atomic<int> ready{0};
      std::vector<std::thread> threads;
      for (int i = 0; i < faulting; ++i)
        threads.emplace_back([&ready] {
          ++ready;
          while (ready.load() < faulting) continue;  // all at once
          write_bad_address();
        });
      for (std::thread& thread : threads) thread.join();
    });
    if (!WIFSIGNALED(ending.status) || WTERMSIG(ending.status) != SIGSEGV) ending.missing += " did not die of the fault";
    if (ending.missing.empty()) continue;
    if (broken++ == 0) first_broken = ending.missing;
  }
  EXPECT_EQ(broken, 0) << "of " << runs << " runs; the first:" << first_broken;
}

// A terminal that takes no output (stopped by Ctrl-s, as XOFF stops it): the restore cannot be
// written, and the one thread that faulted still ends the process, raw mode left and the
// terminal's file as blocking as the shell left it.
TEST(CrashRestore, AFaultWhileTheTerminalTakesNoOutputStillEndsTheProcess) {
  TakenPty pty;
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
  std::string written;
  const int status = pty.run(
      [](int slave) {
        take_the_terminal_then(slave, [slave](TerminalModes&, TakenTerminal&) {
          ::tcflow(slave, TCOOFF);
          write_bad_address();
        });
      },
      written, std::chrono::seconds(10));
  ASSERT_TRUE(WIFSIGNALED(status)) << "ended with status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGSEGV) << "killed by " << strsignal(WTERMSIG(status)) << ": still alive after 10 s";
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
  EXPECT_TRUE(same_settings(after, before)) << "raw mode was not left";
  EXPECT_EQ(::fcntl(pty.slave(), F_GETFL) & O_NONBLOCK, 0);
}

// Far deeper than any thread's stack: every frame keeps a kilobyte live across the call.
[[gnu::noinline]] int recurse(std::size_t depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth == std::numeric_limits<std::size_t>::max()) return frame[0];
  return recurse(depth + 1) + frame[0];
}

TEST(CrashRestore, AStackOverflowOnAWorkerThreadGivesTheTerminalBack) {
  const Ending ending = take_the_terminal_in_a_child_then([](TerminalModes&, TakenTerminal&) {
    WorkerContexts contexts;
    boost::asio::io_context main_thread;
    WorkerThreads threads(contexts, main_thread.get_executor());
    boost::asio::post(contexts.network, [] { ::_exit(recurse(0)); });
    ::sleep(30);
  });
  ASSERT_TRUE(WIFSIGNALED(ending.status)) << "ended with status " << WEXITSTATUS(ending.status);
  EXPECT_EQ(WTERMSIG(ending.status), SIGSEGV);
  EXPECT_EQ(ending.missing, "");
}

TEST(CrashRestore, AFaultAfterTheRestoreWritesNothing) {
  TakenPty pty;
  std::string written;
  const int status = pty.run(
      [](int slave) {
        take_the_terminal_then(slave, [slave](TerminalModes& modes, TakenTerminal& taken) {
          if (!restore_terminal(modes, taken)) ::_exit(102);
          [[maybe_unused]] auto n = ::write(slave, "|", 1);
          write_bad_address();
        });
      },
      written);
  ASSERT_TRUE(WIFSIGNALED(status)) << "ended with status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_TRUE(written.ends_with("|")) << ::testing::PrintToString(written);
}

}  // namespace
}  // namespace kestrel::main
