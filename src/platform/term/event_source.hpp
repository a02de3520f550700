#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "platform/async/waiter.hpp"
#include "platform/error/result.hpp"
#include "platform/term/events.hpp"

namespace kestrel::term {

// One step of the event stream: an event, nothing once input has ended, or the read error that
// ended it. After the end every further step is the end again.
using NextEvent = Result<std::optional<TermEvent>>;

// The terminal's event stream: one reader thread reads the input descriptor, decodes it with a
// KeyDecoder (releasing a lone Esc after the escape time-out, an unended paste after the paste
// time-out) and queues the events; a window
// size change (SIGWINCH) comes as a ResizeEvent. The main thread takes them with `next()`.
//
// Events are queued until taken, so a stream kept for the program's life loses none between
// one reader of it (a dialog) and the next (the main loop).
class EventSource {
 public:
  struct Options {
    // Long enough for a sequence split by a slow link, short enough that Esc feels immediate.
    std::chrono::milliseconds escape_timeout{50};
    // How long a paste whose end mark has not come waits for more bytes before what came is
    // taken as the whole paste: terminals and remote links deliver a long paste in pieces, and
    // a paste cut short would type its remaining lines as keys, Enter included. Past the bound
    // the input is keys again, so a terminal that never sends the end mark cannot swallow it.
    std::chrono::milliseconds paste_timeout{1000};
    // Report window size changes, measured on this descriptor (-1: none).
    int size_fd = 1;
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
