/*
 * Helpers that the start-up dialogs share for reading the terminal: a spinner ticker, a stop-aware
 * wait for the next event, and filters that narrow events to typed keys and pastes, or to presses
 * alone, redrawing on resize.
 */
#include "main/startup/dialog_loop.hpp"

#include <boost/asio/this_coro.hpp>

#include "platform/crypto/secret_key.hpp"

namespace kestrel::main {

async::awaitable<TickRx> start_ticks() {
  co_return async::Ticker(co_await boost::asio::this_coro::executor, dialog_tick, async::FirstTick::Now);
}

const term::KeyEvent* pressed(const term::TermEvent& event) {
  const auto* key = std::get_if<term::KeyEvent>(&event);
  // Any key kind other than Press gives null, so callers act once per press.
  return key != nullptr && key->kind == term::KeyKind::Press ? key : nullptr;
}

async::awaitable<term::NextEvent> next_event(term::TermEvents& events) {
  const async::StopFlag& stop = events.stop();
  // Waits on the stop flag and the stream together; when stop wins, the empty NextEvent reads as
  // the end of input.
  auto selected = co_await async::select(stop, events);
  if (auto* step = selected.from(events)) co_return std::move(**step);
  co_return term::NextEvent(std::nullopt);
}

async::awaitable<Result<std::optional<Typed>>> next_typed(term::TermEvents& events, const std::function<Status()>& redraw) {
  using Next = Result<std::optional<Typed>>;
  for (;;) {
    term::NextEvent step = co_await next_event(events);
    if (!step) co_return Next(std::move(step).error());
    if (!*step) co_return Next(std::nullopt);
    // Without a redraw function, resizes fall through and are dropped like the other events not
    // taken.
    if (redraw && std::holds_alternative<term::ResizeEvent>(**step)) {
      if (Status drawn = redraw(); !drawn) co_return Next(std::move(drawn).error());
      continue;
    }
    if (const term::KeyEvent* key = pressed(**step)) co_return Next(Typed(*key));
    if (auto* paste = std::get_if<term::PasteEvent>(&**step)) co_return Next(Typed(std::move(*paste)));
  }
}

async::awaitable<Result<std::optional<term::KeyEvent>>> next_press(term::TermEvents& events,
                                                                   const std::function<Status()>& redraw) {
  using Press = Result<std::optional<term::KeyEvent>>;
  for (;;) {
    auto typed = co_await next_typed(events, redraw);
    if (!typed) co_return Press(std::move(typed).error());
    if (!*typed) co_return Press(std::nullopt);
    if (auto* key = std::get_if<term::KeyEvent>(&**typed)) co_return Press(*key);
    // Pastes are wiped and skipped, so pasted text does not linger where only presses are wanted.
    forget_paste(std::get<term::PasteEvent>(**typed));
  }
}

void forget_paste(term::PasteEvent& paste) { crypto::wipe(paste.text); }

}  // namespace kestrel::main
