#pragma once

// A terminal that types at a pace the test sets: bytes written into a pipe that a real
// EventSource reads, and a clock of the test's own that moves only when the test pauses, once
// the reader has taken every byte written before the pause. So "a 3 s pause" takes no time and
// the reader sees the same times on every run.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/term/event_source.hpp"

namespace kestrel::test_input {

// The reader's clock: it stands still until the test pauses, and then moves as a real one
// would, to each deadline the reader waits for in turn, so the reader settles every quiet in
// order (a paste shows its text so far at the escape time-out, then ends at its give-up).
class FakeInputClock final : public term::InputClock {
 public:
  FakeInputClock() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    wake_read_ = fds[0];
    wake_write_ = fds[1];
  }
  ~FakeInputClock() override {
    ::close(wake_read_);
    ::close(wake_write_);
  }

  time_point now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }

  int wait(::pollfd* fds, std::size_t count, std::optional<time_point> deadline) override {
    std::vector<::pollfd> all(fds, fds + count);
    all.push_back({wake_read_, POLLIN, 0});
    while (true) {
      {
        std::lock_guard lock(mutex_);
        if (deadline && now_ >= *deadline) return 0;
        deadline_ = deadline;
        waiting_ = true;
        ++waits_;
      }
      const int n = ::poll(all.data(), all.size(), -1);
      {
        std::lock_guard lock(mutex_);
        waiting_ = false;
      }
      if (n < 0) return n;
      int ready = n;
      if (all.back().revents & POLLIN) {
        char drained[64];
        while (::read(wake_read_, drained, sizeof drained) > 0) {
        }
        --ready;
      }
      if (ready > 0) {
        for (std::size_t i = 0; i < count; ++i) fds[i].revents = all[i].revents;
        return ready;
      }
    }
  }

  // Lets `span` pass, once the reader has taken every byte written to `input` before it; so
  // those bytes came at the time before the pause.
  void pause(std::chrono::milliseconds span, int input) {
    const time_point target = now() + span;
    for (bool done = false; !done;) {
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!idle(input)) {
        ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the reader never took the bytes";
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      {
        std::lock_guard lock(mutex_);
        done = !deadline_ || *deadline_ >= target;
        now_ = done ? target : *deadline_;
        woken_at_ = waits_;
      }
      [[maybe_unused]] auto n = ::write(wake_write_, "t", 1);
    }
  }

 private:
  // The reader waits again since the last wake-up, with nothing left to read.
  bool idle(int input) {
    int unread = 0;
    if (::ioctl(input, FIONREAD, &unread) != 0 || unread != 0) return false;
    std::lock_guard lock(mutex_);
    return waiting_ && waits_ > woken_at_;
  }

  std::mutex mutex_;
  time_point now_{};
  std::optional<time_point> deadline_;
  bool waiting_ = false;
  std::size_t waits_ = 0;     // how often the reader began to wait
  std::size_t woken_at_ = 0;  // waits_ when the clock last moved
  int wake_read_ = -1;
  int wake_write_ = -1;
};

// One step of a paced input: bytes the terminal sends, or a pause before the next.
struct Paced {
  std::string bytes;
  std::chrono::milliseconds pause{0};
};
inline Paced send(std::string bytes) { return {std::move(bytes), {}}; }
inline Paced pause(std::chrono::milliseconds span) { return {{}, span}; }

// The events a real EventSource gives for the paced input, read through a pipe; after the last
// step the clock moves on by `then` (long enough for every quiet to settle by default).
inline std::vector<term::TermEvent> paced_events(const std::vector<Paced>& steps,
                                                 std::chrono::milliseconds then = std::chrono::seconds(60),
                                                 term::DecoderTiming timing = {}) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  auto clock = std::make_shared<FakeInputClock>();
  term::EventSource::Options options;
  options.size_fd = -1;
  options.timing = timing;
  options.clock = clock;
  auto source = std::move(term::EventSource::start(fds[0], options)).value();
  for (const Paced& step : steps) {
    if (!step.bytes.empty()) {
      EXPECT_EQ(::write(fds[1], step.bytes.data(), step.bytes.size()), static_cast<ssize_t>(step.bytes.size()));
    }
    if (step.pause.count() > 0) clock->pause(step.pause, fds[0]);
  }
  clock->pause(then, fds[0]);
  ::close(fds[1]);
  std::vector<term::TermEvent> events;
  boost::asio::io_context io;
  bool ended = false;
  boost::asio::co_spawn(
      io,
      [&]() -> boost::asio::awaitable<void> {
        while (true) {
          term::NextEvent step = co_await source->next();
          if (!step || !*step) break;
          events.push_back(std::move(**step));
        }
        ended = true;
      },
      boost::asio::detached);
  io.run_for(std::chrono::seconds(5));
  EXPECT_TRUE(ended) << "the event stream did not end";
  source.reset();
  ::close(fds[0]);
  return events;
}

// The bytes as the terminal sends a paste of `text`.
inline std::string pasted(std::string_view text) { return "\x1b[200~" + std::string(text) + "\x1b[201~"; }

}  // namespace kestrel::test_input
