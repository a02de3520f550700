#include "main/process/entry.hpp"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "main/process/stop_signals.hpp"
#include "main/shared/task_handle.hpp"
#include "platform/image/kitty.hpp"
#include "recording_modes.hpp"

namespace kestrel::main {
namespace {

using namespace std::chrono_literals;
using Steps = std::vector<std::string>;

// In a child, so the test's own process keeps its dispositions.
TEST(BrokenPipes, AWriteWithTheReaderGoneFailsInsteadOfKillingTheProcess) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ignore_broken_pipes();
    int fds[2];
    if (::pipe(fds) != 0) ::_exit(2);
    ::close(fds[0]);
    const bool failed = ::write(fds[1], "x", 1) < 0 && errno == EPIPE;
    ::_exit(failed ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Each in a child, which a signal that is not caught kills.
TEST(StopSignals, EverySignalThatEndsAProcessByDefaultRaisesTheStopFlag) {
  for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                           SIGXFSZ}) {
    SCOPED_TRACE(strsignal(number));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      boost::asio::io_context main_thread;
      StopSignals stop(main_thread.get_executor());
      ::raise(number);
      main_thread.run_for(5s);
      ::_exit(stop.caught() == number && stop.exit_status() == 128 + number ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// Keeps the main thread busy long enough for a fault elsewhere to arrive, then ends well: a
// fault that never arrives shows as a run that succeeded.
async::awaitable<Status> wait_a_while() {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, 10s);
  co_await timer.async_wait(async::use_awaitable);
  co_return Status{};
}

async::awaitable<void> broken_task() {
  co_await boost::asio::post(co_await boost::asio::this_coro::executor, async::use_awaitable);
  throw std::runtime_error("a worker task broke");
}

async::awaitable<Status> ends_well(tui::Surface&, const Runtime&, StopSignals&) { co_return Status{}; }

async::awaitable<Status> fails(tui::Surface&, const Runtime&, StopSignals&) {
  co_return Error("401 Unauthorized").context("check the token");
}

async::awaitable<Status> throws_on_the_main_thread(tui::Surface&, const Runtime&, StopSignals&) {
  co_await boost::asio::post(co_await boost::asio::this_coro::executor, async::use_awaitable);
  throw std::runtime_error("the main loop broke");
}

async::awaitable<Status> throws_in_a_worker_task(tui::Surface&, const Runtime& runtime, StopSignals&) {
  TaskHandle::spawn(runtime.workers, broken_task());
  co_return co_await wait_a_while();
}

async::awaitable<Status> throws_in_blocking_work(tui::Surface&, const Runtime& runtime, StopSignals&) {
  boost::asio::post(runtime.blocking, [] { throw std::runtime_error("blocking work broke"); });
  co_return co_await wait_a_while();
}

// What standard error would have shown.
std::string contents(std::FILE* file) {
  std::rewind(file);
  std::string out;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) out.push_back(static_cast<char>(c));
  return out;
}

TEST(RunOnTerminal, EveryEndGivesTheTerminalBackBeforeItsLine) {
  struct Case {
    const char* name;
    Program program;
    int status;
    std::string line;
  };
  const Case cases[] = {
      {"a run that ends well", ends_well, 0, ""},
      {"a failed run", fails, 1, "error: check the token: 401 Unauthorized\n"},
      {"an exception on the main thread", throws_on_the_main_thread, 1, "error: the main loop broke\n"},
      {"an exception in a worker task", throws_in_a_worker_task, 1, "error: a worker task broke\n"},
      {"an exception in blocking work", throws_in_blocking_work, 1, "error: blocking work broke\n"},
  };
  for (const Case& c : cases) {
    testing::RecordingModes modes;
    std::FILE* errors = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(run_on_terminal(modes, c.program, errors), c.status) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.name << ": the fault was not noticed at once";
    EXPECT_EQ(modes.steps,
              (Steps{"raw on", "alternate on", "mouse on", "focus on", "paste on", "meta on", "keyboard push",
                     "keyboard pop", "raw off", "alternate off", "mouse off", "focus off", "paste off", "meta back"}))
        << c.name;
    EXPECT_TRUE(modes.screen.cursor_visible()) << c.name;
    EXPECT_EQ(contents(errors), c.line) << c.name;
    std::fclose(errors);
  }
}

TEST(RunOnTerminal, AFailedSetUpRunsNothing) {
  testing::RecordingModes modes;
  modes.fail = "mouse on";
  std::FILE* errors = std::tmpfile();
  ASSERT_NE(errors, nullptr);
  bool ran = false;
  const Program program = [&](tui::Surface&, const Runtime&, StopSignals&) -> async::awaitable<Status> {
    ran = true;
    co_return Status{};
  };
  EXPECT_EQ(run_on_terminal(modes, program, errors), 1);
  EXPECT_FALSE(ran);
  EXPECT_EQ(contents(errors), "Error: mouse on: refused\n");
  std::fclose(errors);
}

// The wait status of `child` once it ends; none when it has not by `deadline`, and it is killed.
std::optional<int> end_of(pid_t child, std::chrono::steady_clock::time_point deadline) {
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(10ms);
  }
  return status;
}

// A signal that comes once the run is over is held: giving the terminal back goes on to its end.
TEST(RunOnTerminal, AStopSignalWhileTheTerminalIsGivenBackDoesNotCutTheRestoreShort) {
  std::FILE* errors = std::tmpfile();
  ASSERT_NE(errors, nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    testing::RecordingModes modes;
    modes.before_step = [](const std::string& step) {
      if (step == "raw off") ::raise(SIGTERM);
      if (step == "mouse off") ::raise(SIGHUP);
    };
    const int status = run_on_terminal(modes, ends_well, errors);
    const bool whole = !modes.steps.empty() && modes.steps.back() == "meta back" && modes.screen.cursor_visible();
    ::_exit(whole ? status : 99);
  }
  const std::optional<int> status = end_of(child, std::chrono::steady_clock::now() + 10s);
  ASSERT_TRUE(status) << "the program did not end";
  ASSERT_TRUE(WIFEXITED(*status)) << "killed by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0) << "99: the restore was not finished";
  EXPECT_EQ(contents(errors), "");
  std::fclose(errors);
}

// A program that leaves blocking work stuck in a read no one will ever answer, then ends as
// `ending` says: the work's thread is still inside the read when the terminal is given back.
Program leaving_a_stuck_read(int fd, Status ending) {
  return [fd, ending](tui::Surface&, const Runtime& runtime, StopSignals&) -> async::awaitable<Status> {
    boost::asio::post(runtime.blocking, [fd] {
      char byte = 0;
      [[maybe_unused]] const auto got = ::read(fd, &byte, 1);
    });
    // Long enough for the read to have begun.
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, 50ms);
    co_await timer.async_wait(async::use_awaitable);
    co_return ending;
  };
}

TEST(RunOnTerminal, TheEndDoesNotWaitForBlockingWorkThatIsStuck) {
  const struct {
    const char* name;
    Status ending;
    int status;
    std::string line;
  } cases[] = {
      {"a run that ends well", Status{}, 0, ""},
      {"a failed run", Error("wrong password"), 1, "error: wrong password\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* errors = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int never[2];
      if (::pipe(never) != 0) ::_exit(99);
      testing::RecordingModes modes;
      const int status = run_on_terminal(modes, leaving_a_stuck_read(never[0], c.ending), errors);
      std::fflush(errors);
      ::_exit(status);
    }
    const std::optional<int> status = end_of(child, std::chrono::steady_clock::now() + 1s);
    if (!status) {
      ADD_FAILURE() << "the process was still waiting for the stuck read after 1 s";
    } else {
      ASSERT_TRUE(WIFEXITED(*status));
      EXPECT_EQ(WEXITSTATUS(*status), c.status);
      EXPECT_EQ(contents(errors), c.line);
    }
    std::fclose(errors);
  }
}

// Runs until the terminal `fd` hangs up, failing as the terminal's reader would, or until a
// stopping signal comes; says on the terminal once the stop signals are in.
Program waiting_for_the_terminal_to_go(int fd) {
  return [fd](tui::Surface&, const Runtime&, StopSignals& stop) -> async::awaitable<Status> {
    [[maybe_unused]] const auto said = ::write(fd, "[running]", 9);
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
    for (int i = 0; i < 2000; ++i) {
      if (stop.caught()) co_return Status{};
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP)) co_return Error("Input/output error").context("read the terminal");
      timer.expires_after(5ms);
      co_await timer.async_wait(async::use_awaitable);
    }
    co_return Status{};
  };
}

// The program on a pseudo-terminal whose other end goes once the program runs: nothing is left
// to give back to, and no one to read a line about it.
TEST(RunOnTerminal, ATerminalThatIsGoneEndsQuietlyWithTheStatusOfTheHangUp) {
  const struct {
    const char* name;
    bool controlling;  // the hang-up also sends SIGHUP, as to the program of a closed login
  } cases[] = {{"its other end closed", false}, {"its session hung up", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::FILE* errors = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(master);
      if (c.controlling && (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0)) ::_exit(98);
      ::dup2(::fileno(errors), STDERR_FILENO);  // where the surface would complain
      const int status = [&] {
        term::Terminal terminal(slave, slave);
        RealTerminalModes modes(terminal);
        return run_on_terminal(modes, waiting_for_the_terminal_to_go(slave), stderr);
      }();
      std::fflush(nullptr);
      ::_exit(status);
    }
    ::close(slave);
    std::string written;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (written.find("[running]") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      char buf[512];
      if (::poll(&p, 1, 50) > 0) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        written.append(buf, static_cast<std::size_t>(n));
      }
    }
    EXPECT_NE(written.find("[running]"), std::string::npos) << "the program never ran";
    ::close(master);
    const std::optional<int> status = end_of(child, deadline);
    if (!status) {
      ADD_FAILURE() << "the program did not end";
    } else {
      ASSERT_TRUE(WIFEXITED(*status)) << "killed by signal " << WTERMSIG(*status);
      EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGHUP);
      EXPECT_EQ(contents(errors), "");
    }
    std::fclose(errors);
  }
}


// The program as it runs on a terminal of its own: on a pseudo-terminal, in a child. It says
// "[running]" on the terminal once it runs; then `act` has its turn with the child's id, and the child's end is
// waited for (killed after 20 s).
struct OnPty {
  std::optional<int> status;  // none when it had to be killed
  std::string written;
  bool raw_left = false;      // the settings are as they were before it took them
};

OnPty run_on_a_pty(const std::function<Program(int slave)>& program, const std::function<void(pid_t)>& act) {
  OnPty out;
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return out;
  termios before{};
  ::tcgetattr(slave, &before);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(master);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    // A sanitizer's handler would report a fault and exit instead of dying of it.
    for (const int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(number, SIG_DFL);
    const int status = [&] {
      term::Terminal terminal(slave, slave);
      RealTerminalModes modes(terminal);
      return run_on_terminal(modes, program(slave), stderr);
    }();
    std::fflush(nullptr);
    ::_exit(status);
  }
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  auto read_some = [&](int wait_ms) {
    pollfd p{master, POLLIN, 0};
    char buf[4096];
    if (::poll(&p, 1, wait_ms) <= 0) return false;
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) return false;
    out.written.append(buf, static_cast<std::size_t>(n));
    return true;
  };
  while (out.written.find("[running]") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    read_some(50);
  act(child);
  int status = 0;
  for (;;) {
    while (read_some(2)) continue;  // the terminal never fills up
    if (::waitpid(child, &status, WNOHANG) == child) {
      out.status = status;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
  }
  while (read_some(0)) continue;
  termios after{};
  out.raw_left = ::tcgetattr(slave, &after) == 0 && after.c_iflag == before.c_iflag &&
                 after.c_oflag == before.c_oflag && after.c_lflag == before.c_lflag &&
                 std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc) == 0;
  ::close(master);
  ::close(slave);
  return out;
}

// Whether the default action of `number` ends a process, and a handler can take it: asked of
// the system itself, in a child that gets the signal with nothing set up.
bool ends_a_process_and_can_be_caught(int number) {
  const pid_t child = ::fork();
  if (child == 0) {
    struct sigaction probe {};
    probe.sa_handler = SIG_IGN;
    if (::sigaction(number, &probe, nullptr) != 0) ::_exit(2);  // SIGKILL, SIGSTOP, the C library's own
    std::signal(number, SIG_DFL);
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
    ::kill(::getpid(), number);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == number;
}

// Ended by `number`: killed by it, or, caught as a stop, with the status a shell reports for it.
bool ended_by(const std::optional<int>& status, int number) {
  if (!status) return false;
  return (WIFSIGNALED(*status) && WTERMSIG(*status) == number) ||
         (WIFEXITED(*status) && WEXITSTATUS(*status) == exit_status_after(number));
}

std::string how_it_ended(const std::optional<int>& status) {
  if (!status) return "still running after 20 s";
  if (WIFSIGNALED(*status)) return std::string("killed by ") + strsignal(WTERMSIG(*status));
  return "exit status " + std::to_string(WEXITSTATUS(*status));
}

// The terminal was asked for focus reports, and asked to stop them after that: a shell left
// behind would get CSI I and CSI O as typed text.
bool focus_reports_left_off(const std::string& written) {
  const std::size_t on = written.rfind("\x1b[?1004h");
  const std::size_t off = written.rfind("\x1b[?1004l");
  return on != std::string::npos && off != std::string::npos && off > on;
}

// Every signal from 1 to SIGRTMAX that would end a process (SIGPWR, SIGIO, SIGSTKFLT and the
// real-time ones as much as SIGTERM or SIGSEGV) ends the program with the terminal given back.
TEST(RunOnTerminal, EverySignalThatEndsAProcessGivesTheTerminalBackFirst) {
  int tried = 0;
  for (int number = 1; number <= SIGRTMAX; ++number) {
    if (!ends_a_process_and_can_be_caught(number)) continue;
    ++tried;
    SCOPED_TRACE(std::to_string(number) + " " + strsignal(number));
    const OnPty ran = run_on_a_pty(waiting_for_the_terminal_to_go, [number](pid_t child) { ::kill(child, number); });
    ASSERT_NE(ran.written.find("[running]"), std::string::npos) << "the program never ran";
    EXPECT_TRUE(ended_by(ran.status, number)) << how_it_ended(ran.status);
    EXPECT_TRUE(ran.written.ends_with(term::restore_sequence(true)))
        << "the end: " << ::testing::PrintToString(ran.written.substr(ran.written.size() - std::min<std::size_t>(60, ran.written.size())));
    EXPECT_TRUE(ran.raw_left) << "raw mode was not left";
    EXPECT_TRUE(focus_reports_left_off(ran.written)) << "focus reports were left on";
  }
  EXPECT_GE(tried, 50) << "signals that end a process";  // 30 or so below 32, some 30 real-time ones
}


// A store the processor refuses, which the sanitizers let through to the fault.
void write_bad_address() {
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) ::_exit(103);
  *static_cast<volatile int*>(page) = 1;
}

// A Kitty picture on the screen (wrapped for tmux or not), then the end as `ending` says:
// "quit" (the run ends), "fault" (a bad address), or else a wait for a stop signal.
std::function<Program(int)> showing_a_picture_then(std::string ending, bool tmux) {
  return [=](int slave) -> Program {
    return [=](tui::Surface& surface, const Runtime& runtime, StopSignals& stop) -> async::awaitable<Status> {
      const image::CellRect cells{2, 1, 4, 2};
      const tui::Picture picture{{2, 1, 4, 2},
                                 7,
                                 std::make_shared<const std::string>("\x1b_Ga=t,i=7;AAAA\x1b\\"),
                                 image::kitty_place(7, cells, tmux),
                                 image::kitty_hide(7, cells, tmux),
                                 image::kitty_free(7, tmux),
                                 image::kitty_delete_all(tmux)};
      if (auto drawn = surface.draw([&](tui::Frame& frame) { frame.add_picture(picture); }); !drawn) co_return drawn;
      const Program waiting = waiting_for_the_terminal_to_go(slave);
      if (ending == "stop") co_return co_await waiting(surface, runtime, stop);
      [[maybe_unused]] const auto said = ::write(slave, "[running]", 9);
      if (ending == "fault") write_bad_address();
      co_return Status{};
    };
  };
}

// Inside tmux, leaving the alternate screen does not take the pictures away (the terminal never
// had one to leave): every end takes them away first, normal or by a signal.
TEST(RunOnTerminal, EveryEndTakesThePicturesAwayBeforeLeavingTheAlternateScreen) {
  const struct {
    const char* name;
    const char* ending;
    int signal;  // sent once it runs
    int ended_by;  // 0: exit status 0
  } ends[] = {
      {"a quit", "quit", 0, 0},
      {"SIGTERM", "stop", SIGTERM, SIGTERM},
      {"SIGPWR", "stop", SIGPWR, SIGPWR},
      {"a fault", "fault", 0, SIGSEGV},
  };
  for (const auto& end : ends) {
    for (const bool tmux : {false, true}) {
      SCOPED_TRACE(std::string(end.name) + (tmux ? " inside tmux" : " outside tmux"));
      const OnPty ran = run_on_a_pty(showing_a_picture_then(end.ending, tmux), [&](pid_t child) {
        if (end.signal != 0) ::kill(child, end.signal);
      });
      const std::string place = image::kitty_place(7, {2, 1, 4, 2}, tmux);
      const std::string clear = image::kitty_delete_all(tmux);
      const std::size_t placed = ran.written.rfind(place);
      ASSERT_NE(placed, std::string::npos) << "the picture was never placed";
      const std::size_t cleared = ran.written.find(clear, placed);
      const std::size_t left = ran.written.rfind("\x1b[?1049l");
      EXPECT_NE(cleared, std::string::npos) << "the pictures were not taken away";
      EXPECT_LT(cleared, left) << "taken away after the alternate screen was left";
      EXPECT_EQ(ran.written.find(clear), cleared) << "taken away before the end";
      EXPECT_TRUE(ran.raw_left);
      EXPECT_TRUE(focus_reports_left_off(ran.written)) << "focus reports were left on";
      const bool ended_well = ran.status && WIFEXITED(*ran.status) && WEXITSTATUS(*ran.status) == 0;
      EXPECT_TRUE(end.ended_by == 0 ? ended_well : ended_by(ran.status, end.ended_by)) << how_it_ended(ran.status);
    }
  }
}

}  // namespace
}  // namespace kestrel::main
