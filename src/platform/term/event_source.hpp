#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "platform/async/waiter.hpp"
#include "platform/error/result.hpp"
#include "platform/term/events.hpp"
#include "platform/term/key_decoder.hpp"

struct pollfd;

namespace kestrel::term {

// One step of the event stream: an event, nothing once input has ended, or the read error that
// ended it. After the end every further step is the end again.
using NextEvent = Result<std::optional<TermEvent>>;

// What the reader of the event stream tells time by: when bytes came, and how long to wait for
// more. The real one is the steady clock and poll(2); a test's moves only when the test moves it,
// so a paste paced over seconds is decoded in no time and the same way every run.
class InputClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~InputClock() = default;
  virtual time_point now() = 0;
  // Waits until one of `fds` is ready or `deadline` (none: no deadline) has come, as poll(2):
  // the number of ready descriptors, 0 when the deadline came, -1 and errno on failure.
  virtual int wait(::pollfd* fds, std::size_t count, std::optional<time_point> deadline) = 0;
};

// The terminal's event stream: one reader thread reads the input descriptor, decodes it with a
// KeyDecoder, telling it when each read came and when a quiet spell it waits for has passed,
// and queues the events; a window size change (SIGWINCH) comes as a ResizeEvent. The main thread
// takes them with `next()`.
//
// Events are queued until taken, so a stream kept for the program's life loses none between
// one reader of it (a dialog) and the next (the main loop).
class EventSource {
 public:
  struct Options {
    DecoderTiming timing;
    // Report window size changes, measured on this descriptor (-1: none).
    int size_fd = 1;
    // None: the steady clock and poll(2).
    std::shared_ptr<InputClock> clock;
  };

  static Result<std::unique_ptr<EventSource>> start(int input_fd, Options options);
  static Result<std::unique_ptr<EventSource>> start(int input_fd = 0) { return start(input_fd, Options{}); }
  ~EventSource();  // stops the reader and waits for it
  EventSource(const EventSource&) = delete;
  EventSource& operator=(const EventSource&) = delete;

  // The next step, waiting on the calling coroutine's executor until there is one.
  boost::asio::awaitable<NextEvent> next();

  // Completes once `try_next` has a step to give. It takes nothing, so cancelling it (when
  // another source won a select) loses nothing.
  boost::asio::awaitable<void> ready();

  // A step if one is there, without waiting.
  std::optional<NextEvent> try_next();

  // The hooks of a source for `async::select`: `waiter` is woken once a step is there (true
  // when one is already).
  bool register_waiter(const std::shared_ptr<async::Waiter>& waiter);
  void unregister_waiter(const async::Waiter* waiter);

 private:
  struct Shared;
  explicit EventSource(std::shared_ptr<Shared> shared);
  std::shared_ptr<Shared> shared_;
};

}  // namespace kestrel::term
