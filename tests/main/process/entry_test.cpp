#include "main/process/entry.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdio>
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
    EXPECT_EQ(modes.steps, (Steps{"raw on", "alternate on", "mouse on", "paste on", "meta on", "keyboard push",
                                  "keyboard pop", "raw off", "alternate off", "mouse off", "paste off", "meta back"}))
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
    int status = 0;
    pid_t ended = 0;
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    if (ended == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ADD_FAILURE() << "the process was still waiting for the stuck read after 1 s";
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), c.status);
      EXPECT_EQ(contents(errors), c.line);
    }
    std::fclose(errors);
  }
}

}  // namespace
}  // namespace kestrel::main
