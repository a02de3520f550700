#include "platform/term/event_source.hpp"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kestrel::term {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Takes `count` steps from the stream on an io_context, as the main loop would; "end" stands
// for the end of input and "error: ..." for a read error.
std::vector<std::string> take(EventSource& source, std::size_t count) {
  asio::io_context io;
  std::vector<std::string> got;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        while (got.size() < count) {
          NextEvent step = co_await source.next();
          if (!step)
            got.push_back("error: " + step.error().chain());
          else if (!*step)
            got.push_back("end");
          else
            got.push_back(describe(**step));
        }
      },
      asio::detached);
  io.run_for(5s);
  return got;
}

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    close(read);
    if (write >= 0) close(write);
  }
  void send(std::string_view s) { ASSERT_EQ(::write(write, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
  void close_write() {
    close(write);
    write = -1;
  }
};

EventSource::Options no_resize() {
  EventSource::Options o;
  o.size_fd = -1;
  return o;
}

TEST(EventSource, DeliversDecodedEventsThenTheEndOfInput) {
  Pipe input;
  auto source = std::move(EventSource::start(input.read, no_resize())).value();
  input.send("a\x1b[1;5A");
  EXPECT_EQ(take(*source, 2), (std::vector<std::string>{"a", "Ctrl+Up"}));
  input.send("\x03");
  input.close_write();
  EXPECT_EQ(take(*source, 3), (std::vector<std::string>{"Ctrl+c", "end", "end"}));
}

TEST(EventSource, ALoneEscIsReleasedAfterTheTimeOut) {
  Pipe input;
  EventSource::Options options = no_resize();
  options.escape_timeout = 20ms;
  auto source = std::move(EventSource::start(input.read, options)).value();
  input.send("\x1b");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(take(*source, 1), (std::vector<std::string>{"Esc"}));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
  input.send("\x1b" "b");
  EXPECT_EQ(take(*source, 1), (std::vector<std::string>{"Alt+b"}));
}

// A paste's pieces may come further apart than the escape time-out: it stays one paste, and
// its line break is no Enter. Without its end mark it ends after the paste time-out, and what
// comes after is typed again.
TEST(EventSource, APasteWaitsForItsEndMarkLongerThanEscButNotForEver) {
  Pipe input;
  EventSource::Options options = no_resize();
  options.escape_timeout = 10ms;
  options.paste_timeout = 3s;
  auto source = std::move(EventSource::start(input.read, options)).value();
  input.send("\x1b[200~one\r");
  std::this_thread::sleep_for(100ms);
  input.send("two\x1b[201~x");
  EXPECT_EQ(take(*source, 2), (std::vector<std::string>{"paste \"one\uFFFDtwo\"", "x"}));

  Pipe unended;
  options.paste_timeout = 50ms;
  auto cut_short = std::move(EventSource::start(unended.read, options)).value();
  unended.send("\x1b[200~abc");
  EXPECT_EQ(take(*cut_short, 1), (std::vector<std::string>{"paste \"abc\""}));
  unended.send("y");
  EXPECT_EQ(take(*cut_short, 1), (std::vector<std::string>{"y"}));
}

TEST(EventSource, AReadErrorEndsTheStreamWithThatError) {
  const int closed = 1000;  // no descriptor of this number is open
  ASSERT_EQ(fcntl(closed, F_GETFD), -1);
  auto source = std::move(EventSource::start(closed, no_resize())).value();
  const auto got = take(*source, 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].rfind("error: read the terminal: ", 0), 0u) << got[0];
  EXPECT_EQ(got[1], got[0]);
}

TEST(EventSource, AWindowChangeBecomesAResizeEvent) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  Pipe input;
  EventSource::Options options;
  options.size_fd = slave;
  auto source = std::move(EventSource::start(input.read, options)).value();
  winsize ws{};
  ws.ws_col = 91;
  ws.ws_row = 27;
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &ws), 0);
  raise(SIGWINCH);  // this process is not the terminal's foreground, so send it ourselves
  EXPECT_EQ(take(*source, 1), (std::vector<std::string>{"resize 91x27"}));
  source.reset();
  close(master);
  close(slave);
}

TEST(EventSource, ACancelledWaitTakesNothing) {
  Pipe input;
  auto source = std::move(EventSource::start(input.read, no_resize())).value();
  EXPECT_FALSE(source->try_next());
  {
    // A wait given up on (another source won a select) leaves the stream as it was.
    asio::io_context io;
    asio::cancellation_signal cancel;
    asio::steady_timer give_up(io, 10ms);
    bool finished = false;
    asio::co_spawn(io, source->ready(),
                   asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr) { finished = true; }));
    give_up.async_wait([&](boost::system::error_code) { cancel.emit(asio::cancellation_type::terminal); });
    io.run_for(5s);
    EXPECT_TRUE(finished);
  }
  {
    // A wait whose io_context goes away without it ever finishing is forgotten safely.
    asio::io_context io;
    asio::co_spawn(io, source->ready(), asio::detached);
    io.run_for(10ms);
  }
  input.send("z");
  EXPECT_EQ(take(*source, 1), (std::vector<std::string>{"z"}));
}

}  // namespace
}  // namespace kestrel::term
