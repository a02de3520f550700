#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "main/secret_text.hpp"
#include "main/process/term_events.hpp"
#include "platform/async/awaitable.hpp"
#include "platform/async/queue.hpp"
#include "platform/async/select.hpp"
#include "platform/async/ticker.hpp"
#include "platform/error/result.hpp"
#include "platform/term/events.hpp"
#include "platform/tui/surface.hpp"
#include "rest/rest.hpp"

// How the full-screen start-up dialogs and the add-account dialog read the terminal: presses
// only, a spinner beat, and no priority between keys, beats and results.
namespace kestrel::main {

// What a dialog works with. The event stream is the program's one stream: two readers of one
// input would take each other's bytes, so the dialogs and the main loop take turns with it.
struct DialogContext {
  tui::Surface& surface;
  TermEvents& events;
  async::executor workers;   // token checks
  async::executor blocking;  // the unlock key derivation
  rest::Seams rest_seams;    // where token checks go; tests point them at a fake service
};

// The beat of a dialog's spinner.
inline constexpr std::chrono::milliseconds dialog_tick{90};

using async::Tick;
using TickRx = async::Ticker;

// Ticks every `dialog_tick` on the calling coroutine's executor, the first at once, for as long
// as the ticker lives.
async::awaitable<TickRx> start_ticks();

// The press of a key event; none for every other event and for repeats and releases.
const term::KeyEvent* pressed(const term::TermEvent& event);

// Esc, or the lower-case c with Control.
bool is_cancel(const term::KeyEvent& key);

// A typed character: any character key but Ctrl-C, whatever its other modifiers.
std::optional<char32_t> typed(const term::KeyEvent& key);

// Typing and Backspace on a field; true when the key was one of them.
bool edit_field(SecretText& field, const term::KeyEvent& key);
bool edit_field(std::string& field, const term::KeyEvent& key);

// The next step of the event stream alone; the end of input once its stop flag is raised.
async::awaitable<term::NextEvent> next_event(TermEvents& events);

// The next key press, skipping every other event; nothing once the stream has ended. A resize
// is drawn at once by `redraw`, when given; an error when that fails.
async::awaitable<Result<std::optional<term::KeyEvent>>> next_press(TermEvents& events,
                                                                   const std::function<Status()>& redraw = {});

// What a dialog with a spinner takes in one pass: a step of the event stream, a tick, or a
// result of its background work.
template <class Result>
using DialogInput = std::variant<term::NextEvent, Tick, Result>;

// A result queue as a source that is never ready once closed: a dialog whose work went away
// keeps waiting on its other sources.
template <class Result>
class OpenResults {
 public:
  using value_type = Result;
  explicit OpenResults(async::Receiver<Result>& results) : results_(&results) {}
  std::optional<std::optional<Result>> poll() {
    if (auto result = results_->try_recv()) return std::optional<Result>(std::move(*result));
    return std::nullopt;
  }
  bool register_waiter(const std::shared_ptr<async::Waiter>& waiter) {
    return !results_->closed() && results_->register_waiter(waiter);
  }
  void unregister_waiter(const async::Waiter* waiter) { results_->unregister_waiter(waiter); }

 private:
  async::Receiver<Result>* results_;
};

// A source that is never ready, standing in for one a dialog does without.
template <class T>
struct Never {
  using value_type = T;
  std::optional<std::optional<T>> poll() { return std::nullopt; }
  bool register_waiter(const std::shared_ptr<async::Waiter>&) { return false; }
  void unregister_waiter(const async::Waiter*) {}
};

namespace detail {

template <class Result, class Stop, class Steps, class Beats>
async::awaitable<DialogInput<Result>> select_input(Stop& stop, Steps& steps, Beats& beats, OpenResults<Result>& open) {
  using Input = DialogInput<Result>;
  auto selected = co_await async::select(stop, steps, beats, open);
  if (selected.from(stop)) co_return Input(std::in_place_index<0>, term::NextEvent(std::nullopt));
  if (auto* step = selected.from(steps)) co_return Input(std::in_place_index<0>, std::move(**step));
  if (auto* result = selected.from(open)) co_return Input(std::in_place_index<2>, std::move(**result));
  co_return Input(std::in_place_index<1>);
}

}  // namespace detail

// The first of the sources, checked in a fresh random order on every pass so none starves; a
// raised stop flag of the stream comes as the end of its input. Without `events` (a dialog that
// stopped reading a failed stream) or without `ticks` (work waited for with nothing drawn) only
// the other sources are waited on.
template <class Result>
async::awaitable<DialogInput<Result>> next_input(TermEvents* events, TickRx* ticks, async::Receiver<Result>& results) {
  OpenResults<Result> open(results);
  Never<term::NextEvent> no_events;
  Never<Tick> no_ticks;
  Never<int> no_stop;
  if (!events && ticks) co_return co_await detail::select_input(no_stop, no_events, *ticks, open);
  if (!events) co_return co_await detail::select_input(no_stop, no_events, no_ticks, open);
  const async::StopFlag& stop = events->stop();
  if (ticks) co_return co_await detail::select_input(stop, *events, *ticks, open);
  co_return co_await detail::select_input(stop, *events, no_ticks, open);
}

// What a dialog with a spinner acts on: a key press or a result of its work.
template <class Result>
using DialogStep = std::variant<term::KeyEvent, Result>;

// The next key press or result of a dialog with a spinner. Ticks meanwhile advance `tick` and
// redraw while `busy` holds, and do nothing otherwise; a resize redraws; other events are skipped. Nothing once
// the event stream has ended; an error when it fails or a redraw does.
template <class Result>
async::awaitable<kestrel::Result<std::optional<DialogStep<Result>>>> next_step(
    TermEvents& events, TickRx& ticks, async::Receiver<Result>& results, std::size_t& tick, const bool& busy,
    const std::function<Status()>& redraw) {
  using Step = kestrel::Result<std::optional<DialogStep<Result>>>;
  for (;;) {
    auto input = co_await next_input(&events, &ticks, results);
    if (std::holds_alternative<Tick>(input)) {
      if (!busy) continue;
      ++tick;
      if (Status drawn = redraw(); !drawn) co_return Step(std::move(drawn).error());
      continue;
    }
    if (auto* result = std::get_if<Result>(&input))
      co_return Step(DialogStep<Result>(std::in_place_index<1>, std::move(*result)));
    term::NextEvent& event = std::get<term::NextEvent>(input);
    if (!event) co_return Step(std::move(event).error());
    if (!*event) co_return Step(std::nullopt);
    if (std::holds_alternative<term::ResizeEvent>(**event)) {
      if (Status drawn = redraw(); !drawn) co_return Step(std::move(drawn).error());
      continue;
    }
    if (const term::KeyEvent* key = pressed(**event)) co_return Step(DialogStep<Result>(std::in_place_index<0>, *key));
  }
}

}  // namespace kestrel::main
