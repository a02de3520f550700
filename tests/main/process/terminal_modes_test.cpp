#include "main/process/terminal_modes.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "recording_modes.hpp"

namespace kestrel::main {
namespace {

using testing::RecordingModes;
using Steps = std::vector<std::string>;

TEST(TerminalModes, SetUpAndRestoreInTheirOrders) {
  RecordingModes modes;
  auto taken = set_up_terminal(modes);
  ASSERT_TRUE(taken);
  EXPECT_EQ(modes.steps, (Steps{"raw on", "alternate on", "mouse on", "paste on", "meta on", "keyboard push"}));
  EXPECT_TRUE(taken->keyboard_enhanced);
  EXPECT_TRUE(taken->surface->cursor_hidden());
  EXPECT_FALSE(modes.screen.cursor_visible());

  modes.steps.clear();
  ASSERT_TRUE(restore_terminal(modes, *taken));
  EXPECT_EQ(modes.steps, (Steps{"keyboard pop", "raw off", "alternate off", "mouse off", "paste off", "meta back"}));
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
    EXPECT_EQ(modes.steps, (Steps{"raw off", "alternate off", "mouse off", "paste off", "meta back"}));
  }
}

TEST(TerminalModes, FailedSetUpStepUndoesTheStepsTakenInRestoreOrder) {
  const std::pair<const char*, Steps> cases[] = {
      {"raw on", {"raw on"}},
      {"alternate on", {"raw on", "alternate on", "raw off"}},
      {"mouse on", {"raw on", "alternate on", "mouse on", "raw off", "alternate off"}},
      {"paste on", {"raw on", "alternate on", "mouse on", "paste on", "raw off", "alternate off", "mouse off"}},
      {"meta on",
       {"raw on", "alternate on", "mouse on", "paste on", "meta on", "raw off", "alternate off", "mouse off", "paste off"}},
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
            (Steps{"raw on", "alternate on", "mouse on", "paste on", "meta on", "keyboard push", "keyboard pop",
                   "raw off", "alternate off", "mouse off", "paste off", "meta back"}));
}

TEST(TerminalModes, RestoreStopsAtTheFirstFailingStep) {
  const std::pair<const char*, Steps> cases[] = {
      {"raw off", {"keyboard pop", "raw off"}},
      {"alternate off", {"keyboard pop", "raw off", "alternate off"}},
      {"mouse off", {"keyboard pop", "raw off", "alternate off", "mouse off"}},
      {"paste off", {"keyboard pop", "raw off", "alternate off", "mouse off", "paste off"}},
      {"keyboard pop", {"keyboard pop", "raw off", "alternate off", "mouse off", "paste off", "meta back"}},  // ignored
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

  // Runs `child` on the slave side in a child process until it ends; returns its wait status,
  // with everything it wrote in `written`.
  int run(const std::function<void(int slave)>& child, std::string& written) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      child(slave_);
      ::_exit(100);
    }
    int status = 0;
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        char buf[512];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
          written.append(buf, static_cast<std::size_t>(n));
          continue;  // read until nothing is left
        }
      }
      if (::waitpid(pid, &status, WNOHANG) == pid) break;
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TakenPty pty;
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
    std::string written;
    const auto fault = [&](TerminalModes&, TakenTerminal&) { c.fault(); };
    const int status = pty.run([&](int slave) { take_the_terminal_then(slave, fault); }, written);
    ASSERT_TRUE(WIFSIGNALED(status)) << "ended with status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.number);
    EXPECT_NE(written.find("\x1b[?1049h"), std::string::npos) << "the terminal was never taken";
    EXPECT_TRUE(written.ends_with(term::restore_sequence(true))) << ::testing::PrintToString(written);
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
    EXPECT_TRUE(same_settings(after, before)) << "raw mode was not left";
  }
}

extern "C" void report_and_exit(int) {
  constexpr std::string_view said = "handled";
  [[maybe_unused]] auto n = ::write(STDOUT_FILENO, said.data(), said.size());
  ::_exit(7);
}

TEST(CrashRestore, AHandlerThatWasThereTakesTheSignalAfterTheRestore) {
  TakenPty pty;
  std::string written;
  const int status = pty.run(
      [](int slave) {
        ::dup2(slave, STDOUT_FILENO);
        take_the_terminal_then(slave, [](TerminalModes&, TakenTerminal&) { write_bad_address(); }, report_and_exit);
      },
      written);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_TRUE(written.ends_with(term::restore_sequence(true) + "handled")) << ::testing::PrintToString(written);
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
