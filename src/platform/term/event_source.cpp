/*
 * Runs the terminal's event stream. A reader thread polls the input descriptor and a wake pipe,
 * feeds bytes and passed quiet spells to a KeyDecoder, and appends the decoded events to a
 * mutex-guarded queue that the consuming side drains with try_next, or waits on through registered
 * waiters. SIGWINCH writes into that pipe and becomes a ResizeEvent; the destructor writes a stop
 * byte into it and joins the reader. Once input ends or fails, the final step is stored and given
 * again on every later call.
 */
#include "platform/term/event_source.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/use_awaitable.hpp>

#include "platform/async/signal_stack.hpp"
#include "platform/term/key_decoder.hpp"
#include "platform/term/terminal.hpp"

namespace kestrel::term {
namespace asio = boost::asio;

namespace {

// A read from the pipe that holds any stop byte ends the reader, even when resize bytes came with
// it.
constexpr char wake_stop = 'q';
constexpr char wake_resize = 'w';

// The write end of the pipe that wakes the reader on SIGWINCH; the handler may only write.
std::atomic<int> resize_pipe{-1};

// errno is saved and put back so the interrupted code never sees the write's; the pipe is
// non-blocking, so a full pipe drops the byte while the wakes already in it stay pending.
extern "C" void on_window_change(int) {
  const int saved = errno;
  const int fd = resize_pipe.load();
  if (fd >= 0) [[maybe_unused]] auto n = ::write(fd, &wake_resize, 1);
  errno = saved;
}

class SteadyClock final : public InputClock {
 public:
  time_point now() override { return std::chrono::steady_clock::now(); }
  int wait(::pollfd* fds, std::size_t count, std::optional<time_point> deadline) override {
    // -1 makes poll(2) wait without end; a deadline already past gives 0, an immediate check.
    int timeout = -1;
    if (deadline) {
      // Rounded up, so the wait never ends just before the deadline and spins.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now());
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    return ::poll(fds, static_cast<nfds_t>(count), timeout);
  }
};

}  // namespace

// The reader thread holds a raw pointer to this; it stays valid because the destructor joins the
// thread before shared_ goes.
struct EventSource::Shared {
  std::mutex mutex;
  std::deque<NextEvent> queue;
  bool ended = false;
  std::optional<NextEvent> end;  // repeated for every step after the end
  // Woken once by the next push that leaves something to take, and dropped from here when woken.
  std::vector<std::shared_ptr<async::Waiter>> waiters;

  int input = -1;
  int wake_read = -1, wake_write = -1;
  int size_fd = -1;
  DecoderTiming timing;
  std::shared_ptr<InputClock> clock;
  // Put back by the destructor only when handles_resize is set.
  struct sigaction previous_handler {};
  bool handles_resize = false;
  std::thread reader;

  // Waiters are swapped out under the lock but notified after it is released, so a woken consumer
  // can take the lock at once.
  void push(std::vector<TermEvent>& events, std::optional<NextEvent> finish = std::nullopt) {
    std::vector<std::shared_ptr<async::Waiter>> to_wake;
    {
      std::lock_guard lock(mutex);
      for (TermEvent& e : events) queue.emplace_back(std::optional<TermEvent>(std::move(e)));
      if (finish) {
        ended = true;
        end = std::move(finish);
      }
      // An empty push onto an empty queue wakes nobody: the waiters stay registered.
      if (queue.empty() && !ended) return;
      to_wake.swap(waiters);
    }
    events.clear();
    for (const auto& waiter : to_wake) waiter->notify();
  }

  void read_loop();
};

void EventSource::Shared::read_loop() {
  KeyDecoder decoder(timing);
  std::vector<TermEvent> events;
  char buf[4096];
  while (true) {
    pollfd fds[2] = {{input, POLLIN, 0}, {wake_read, POLLIN, 0}};
    // The decoder's deadline, if it has one, bounds the wait.
    const int n = clock->wait(fds, 2, decoder.deadline());
    if (n < 0) {
      if (errno == EINTR) continue;
      push(events, NextEvent(os_error("wait for terminal input")));
      return;
    }
    // The quiet spell has passed, so the decoder settles what it held.
    if (n == 0) {
      decoder.wait_until(clock->now(), events);
      push(events);
      continue;
    }
    if (fds[1].revents & POLLIN) {
      char wake[64];
      const ssize_t got = ::read(wake_read, wake, sizeof wake);
      if (got > 0 && std::find(wake, wake + got, wake_stop) != wake + got) return;
      // Several resize bytes in one read give a single ResizeEvent, measured now; without a size
      // descriptor they are dropped.
      if (got > 0 && size_fd >= 0) {
        if (auto size = terminal_size(size_fd)) events.push_back(ResizeEvent{size->width, size->height});
        push(events);
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      const ssize_t got = ::read(input, buf, sizeof buf);
      // EAGAIN covers an input descriptor opened non-blocking.
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got < 0) {
        push(events, NextEvent(os_error("read the terminal")));
        return;
      }
      if (got == 0) {
        // What is held settles as a quiet would settle it: a lone ESC is the Esc key.
        decoder.wait_until(clock->now() + timing.escape, events);
        push(events, NextEvent(std::optional<TermEvent>()));
        return;
      }
      decoder.feed(std::string_view(buf, static_cast<std::size_t>(got)), clock->now(), events);
      push(events);
    }
  }
}

// The pipe comes first, so its failure leaves nothing to undo. The SIGWINCH handler goes in only
// while resize_pipe is free, so a second source started while the first lives gets no
// ResizeEvents.
Result<std::unique_ptr<EventSource>> EventSource::start(int input_fd, Options options) {
  auto shared = std::make_shared<Shared>();
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) return os_error("start the terminal event stream");
  shared->input = input_fd;
  shared->wake_read = pipe_fds[0];
  shared->wake_write = pipe_fds[1];
  shared->size_fd = options.size_fd;
  shared->timing = options.timing;
  shared->clock = options.clock ? std::move(options.clock) : std::make_shared<SteadyClock>();
  if (options.size_fd >= 0) {
    int expected = -1;
    if (resize_pipe.compare_exchange_strong(expected, shared->wake_write)) {
      struct sigaction action {};
      action.sa_handler = on_window_change;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      sigaction(SIGWINCH, &action, &shared->previous_handler);
      shared->handles_resize = true;
    }
  }
  // Started last, once every field the reader uses is set.
  shared->reader = async::start_thread([s = shared.get()] { s->read_loop(); });
  return std::unique_ptr<EventSource>(new EventSource(std::move(shared)));
}

EventSource::EventSource(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

// SIGWINCH is restored and resize_pipe cleared before the pipe is closed, so a later signal finds
// no descriptor to write to.
EventSource::~EventSource() {
  Shared& s = *shared_;
  if (s.handles_resize) {
    sigaction(SIGWINCH, &s.previous_handler, nullptr);
    resize_pipe.store(-1);
  }
  // Wakes the reader's poll; if the reader already returned after an end or error, the byte stays
  // unread and join returns at once.
  [[maybe_unused]] auto n = ::write(s.wake_write, &wake_stop, 1);
  if (s.reader.joinable()) s.reader.join();
  ::close(s.wake_read);
  ::close(s.wake_write);
}

std::optional<NextEvent> EventSource::try_next() {
  std::lock_guard lock(shared_->mutex);
  if (!shared_->queue.empty()) {
    NextEvent e = std::move(shared_->queue.front());
    shared_->queue.pop_front();
    return e;
  }
  // Returned as a copy, so the end repeats for every later call.
  if (shared_->ended) return *shared_->end;
  return std::nullopt;
}

// Checking and registering under one lock means a push in between cannot be missed.
bool EventSource::register_waiter(const std::shared_ptr<async::Waiter>& waiter) {
  std::lock_guard lock(shared_->mutex);
  if (!shared_->queue.empty() || shared_->ended) return true;
  shared_->waiters.push_back(waiter);
  return false;
}

void EventSource::unregister_waiter(const async::Waiter* waiter) {
  std::lock_guard lock(shared_->mutex);
  std::erase_if(shared_->waiters, [&](const auto& w) { return w.get() == waiter; });
}

asio::awaitable<void> EventSource::ready() {
  auto waiter = async::Waiter::make();
  if (register_waiter(waiter)) co_return;
  struct Unregister {
    EventSource* self;
    async::Waiter* waiter;
    ~Unregister() { self->unregister_waiter(waiter); }
  } unregister{this, waiter.get()};
  co_await waiter->wait();
}

asio::awaitable<NextEvent> EventSource::next() {
  while (true) {
    // Loops because ready only tells that a step was there when it completed.
    if (auto step = try_next()) co_return std::move(*step);
    co_await ready();
  }
}

}  // namespace kestrel::term
