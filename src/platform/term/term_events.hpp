#pragma once

#include <memory>
#include <optional>

#include "platform/async/stop_flag.hpp"
#include "platform/async/waiter.hpp"
#include "platform/error/result.hpp"
#include "platform/term/event_source.hpp"

namespace kestrel::term {

// The terminal's events as the main loop and the dialogs read them: the real event stream, or
// a scripted one in tests; a source for `async::select`. The stream carries the stop flag its
// readers select on beside it (the stop signals' flag in the program), so every reader of the
// terminal ends on a stop the way it ends when the input does.
class TermEvents {
 public:
  using value_type = term::NextEvent;

  virtual ~TermEvents() = default;
  // A step if one is there, without waiting.
  virtual std::optional<term::NextEvent> try_next() = 0;
  // `waiter` is woken once `try_next` has a step (true when it has one already).
  virtual bool register_waiter(const std::shared_ptr<async::Waiter>& waiter) = 0;
  virtual void unregister_waiter(const async::Waiter* waiter) = 0;

  std::optional<std::optional<term::NextEvent>> poll() {
    if (auto step = try_next()) return std::optional<term::NextEvent>(std::move(*step));
    return std::nullopt;
  }

  const async::StopFlag& stop() const { return stop_; }
  void stop_on(async::StopFlag flag) { stop_ = std::move(flag); }

 private:
  async::StopFlag stop_;  // never raised unless the stream is given one
};

// The real stream, reading standard input.
Result<std::unique_ptr<TermEvents>> open_terminal_events();

}  // namespace kestrel::term
