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

#include "support/paced_input.hpp"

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
  options.timing.escape = 20ms;
  auto source = std::move(EventSource::start(input.read, options)).value();
  input.send("\x1b");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(take(*source, 1), (std::vector<std::string>{"Esc"}));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
  input.send("\x1b" "b");
  EXPECT_EQ(take(*source, 1), (std::vector<std::string>{"Alt+b"}));
}

std::vector<std::string> described(const std::vector<test_input::Paced>& steps) {
  std::vector<std::string> got;
  for (const TermEvent& event : test_input::paced_events(steps)) got.push_back(describe(event));
  return got;
}

// A paste whose bytes pause stays one paste up to its end mark, however long the pause and
// whatever it holds: what came shows after the pause, a stall says so, and its line breaks,
// ":q" and a Ctrl-c byte are no keys. Its way out when the mark never comes: Esc twice once it
// has stalled; then the input is dropped until it has been quiet a while, and keys work again.
TEST(EventSource, APasteEndsOnlyAtItsMarkOrByTheWayOut) {
  using test_input::pause;
  using test_input::send;
  const std::string more = "paste \"abc\" (more)", stalled = "paste \"\" (stalled)";
  const struct {
    const char* name;
    std::vector<test_input::Paced> steps;
    std::vector<std::string> events;
  } cases[] = {
      {"a pause of 1.5 s",
       {send("\x1b[200~abc"), pause(1500ms), send("\r:q\r\x1b[201~x")},
       {more, stalled, "paste \"\uFFFD:q\uFFFD\"", "x"}},
      {"a stall of 7 s", {send("\x1b[200~abc"), pause(7s), send(":q\r\x1b[201~x")}, {more, stalled, "paste \":q\uFFFD\"", "x"}},
      {"a stall of 8 s", {send("\x1b[200~abc"), pause(8s), send(":q\r\x1b[201~x")}, {more, stalled, "paste \":q\uFFFD\"", "x"}},
      {"a stall of 60 s", {send("\x1b[200~abc"), pause(60s), send(":q\r\x1b[201~x")}, {more, stalled, "paste \":q\uFFFD\"", "x"}},
      {"a Ctrl-c byte inside, then 2.5 s of quiet",
       {send("\x1b[200~abc\x03"), pause(2500ms), send(":q\r\x1b[201~x")},
       {"paste \"abc\uFFFD\" (more)", stalled, "paste \":q\uFFFD\"", "x"}},
      {"no end mark: Esc twice gets out, and the keys before the next quiet are dropped",
       {send("\x1b[200~abc"), pause(1500ms), send("\x1b"), pause(200ms), send("\x1b"), pause(500ms), send(":q\r"),
        pause(1500ms), send("\x03"), pause(2500ms), send("k")},
       {more, stalled, "paste \"\" (stopped)", "k"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(described(c.steps), c.events);
  }
}

// After the way out the keys are off until the input has been quiet a while, but only input
// counts: the mouse and focus reports a terminal sends whatever the person does (any mouse
// motion is reported) keep nothing off, and keys that go on coming, a held key or Ctrl-c
// pressed every second, get through after a bound.
TEST(EventSource, TheKeysComeBackAfterTheWayOutWhateverKeepsComing) {
  using test_input::pause;
  using test_input::send;
  const std::vector<test_input::Paced> way_out{send("\x1b[200~abc"), pause(1500ms), send("\x1b"), pause(200ms),
                                               send("\x1b")};
  const std::vector<std::string> stopped{"paste \"abc\" (more)", "paste \"\" (stalled)", "paste \"\" (stopped)"};
  const auto then = [&](const std::vector<test_input::Paced>& more) {
    std::vector<test_input::Paced> steps = way_out;
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
  };
  const auto after_stopped = [&](const std::vector<std::string>& more) {
    std::vector<std::string> events = stopped;
    events.insert(events.end(), more.begin(), more.end());
    return events;
  };

  // Reports every 250 ms, then "k" 2.25 s after the way out: the keys are back.
  std::vector<test_input::Paced> reports;
  for (int i = 0; i < 8; ++i) {
    reports.push_back(pause(250ms));
    reports.push_back(send(i % 4 == 3 ? "\x1b[O\x1b[I" : "\x1b[<35;" + std::to_string(10 + i) + ";5M"));
  }
  reports.push_back(pause(250ms));
  reports.push_back(send("k"));
  EXPECT_EQ(described(then(reports)), after_stopped({"k"}));

  // Ctrl-c once a second for 20 s: those after the first 5 s come through.
  std::vector<test_input::Paced> ctrl_c;
  for (int i = 0; i < 20; ++i) {
    ctrl_c.push_back(pause(1s));
    ctrl_c.push_back(send("\x03"));
  }
  EXPECT_EQ(described(then(ctrl_c)), after_stopped(std::vector<std::string>(15, "Ctrl+c")));

  // A key held for 7 s, repeating every 100 ms: the same bound.
  std::vector<test_input::Paced> held;
  for (int i = 0; i < 70; ++i) {
    held.push_back(pause(100ms));
    held.push_back(send("j"));
  }
  EXPECT_EQ(described(then(held)), after_stopped(std::vector<std::string>(20, "j")));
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
