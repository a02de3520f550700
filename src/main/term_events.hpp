#pragma once

#include <memory>
#include <optional>

#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"
#include "platform/term/event_source.hpp"

namespace kestrel::main {

// The terminal's events as the main loop reads them: the real event stream, or a scripted one
// in tests.
class TermEvents {
 public:
  virtual ~TermEvents() = default;
  // A step if one is there, without waiting.
  virtual std::optional<term::NextEvent> try_next() = 0;
  // Completes once `try_next` has a step. It takes nothing, so cancelling it loses nothing.
  virtual async::awaitable<void> ready() = 0;
};

// The real stream, reading standard input.
Result<std::unique_ptr<TermEvents>> open_terminal_events();

}  // namespace kestrel::main
