#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "input/text_field_keys.hpp"
#include "main/startup/token_check.hpp"
#include "platform/async/awaitable.hpp"
#include "platform/async/queue.hpp"
#include "platform/async/select.hpp"
#include "platform/async/ticker.hpp"
#include "platform/crypto/secret_text.hpp"
#include "platform/error/result.hpp"
#include "platform/term/events.hpp"
#include "platform/term/term_events.hpp"
#include "platform/tui/surface.hpp"

// How the full-screen start-up dialogs and the add-account dialog read the terminal: presses
// only, a spinner beat, and no priority between keys, beats and results; and the one loop they
// all run on.
namespace kestrel::main {

// What a dialog works with. The event stream is the program's one stream: two readers of one
// input would take each other's bytes, so the dialogs and the main loop take turns with it.
struct DialogContext {
  tui::Surface& surface;
  term::TermEvents& events;
  async::executor workers;   // token checks
  async::executor blocking;  // the unlock key derivation
  TokenChecks token_checks;  // tests point them at a fake service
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

// The next step of the event stream alone; the end of input once its stop flag is raised.
async::awaitable<term::NextEvent> next_event(term::TermEvents& events);

// What a dialog's fields take: a key press or a paste.
using Typed = std::variant<term::KeyEvent, term::PasteEvent>;

// The next key press or paste, skipping every other event; nothing once the stream has ended.
// A resize is drawn at once by `redraw`, when given; an error when that fails.
async::awaitable<Result<std::optional<Typed>>> next_typed(term::TermEvents& events,
                                                          const std::function<Status()>& redraw = {});

// The next key press alone, for a dialog without a field.
async::awaitable<Result<std::optional<term::KeyEvent>>> next_press(term::TermEvents& events,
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
async::awaitable<DialogInput<Result>> next_input(term::TermEvents* events, TickRx* ticks, async::Receiver<Result>& results) {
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

// What a dialog with a spinner acts on: a key press, a result of its work or a paste.
template <class Result>
using DialogStep = std::variant<term::KeyEvent, Result, term::PasteEvent>;

// The next key press, result or paste of a dialog with a spinner. Ticks meanwhile advance `tick` and
// redraw while `busy` holds, and do nothing otherwise; a resize redraws; other events are skipped. Nothing once
// the event stream has ended; an error when it fails or a redraw does.
template <class Result>
async::awaitable<kestrel::Result<std::optional<DialogStep<Result>>>> next_step(
    term::TermEvents& events, TickRx& ticks, async::Receiver<Result>& results, std::size_t& tick, const bool& busy,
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
    if (auto* paste = std::get_if<term::PasteEvent>(&**event))
      co_return Step(DialogStep<Result>(std::in_place_index<2>, std::move(*paste)));
  }
}

// What a key, or a result of a dialog's work, asks of `run_dialog`: to go on, redrawn or not; to
// end with nothing, as when the user quits; to end with an outcome; or to fail.
struct Stay {
  bool redraw = true;
};
struct Quit {};
template <class Outcome>
using Turn = std::variant<Stay, Quit, Outcome, Error>;

// A dialog without background work: it waits for key presses alone, with no spinner beat.
struct NoWork {};
inline constexpr NoWork no_work;

// The queue a dialog's background work answers on, and what each answer asks of the dialog:
// `handle(state, result)` gives a Turn.
template <class Work, class Handle>
struct OnResults {
  async::Receiver<Work>& queue;
  Handle handle;
};
template <class Work, class Handle>
OnResults<Work, Handle> on_results(async::Receiver<Work>& queue, Handle handle) {
  return {queue, std::move(handle)};
}

// A dialog whose fields take no paste.
struct NoPaste {
  template <class State>
  void operator()(State&, std::string_view) const {}
};

// A paste's text goes once it is typed into a field: it may be a token or a password.
void forget_paste(term::PasteEvent& paste);

// A dialog: draws `state` by `draw(frame, state)`, then hands each key press to
// `on_key(state, key)`, each paste's text (a paste that paused: each part) to
// `on_paste(state, text)` and, with work, each of its
// results to `on_result`, until one of them ends it; it redraws after a paste. With work the
// spinner turns on `state.form` while it is busy. Nothing when a turn says Quit or the event
// stream ends; an error when one says so, or drawing or reading fails.
template <class Outcome, class State, class Draw, class OnKey, class OnResult, class OnPaste = NoPaste>
async::awaitable<Result<std::optional<Outcome>>> run_dialog(DialogContext& context, State& state, Draw draw,
                                                             OnKey on_key, OnResult on_result,
                                                             OnPaste on_paste = {}) {
  using Ended = Result<std::optional<Outcome>>;
  constexpr bool with_work = !std::is_same_v<OnResult, NoWork>;
  const auto pasted = [&](term::PasteEvent& paste) {
    on_paste(state, std::string_view(paste.text));
    forget_paste(paste);
    // A form tells what the main screen's status would: a stalled paste's way out, and that the
    // keys after it are dropped for a while.
    if constexpr (requires { state.form.error; }) {
      if (std::optional<std::string> notice = input::paste_notice(paste, true)) state.form.error = std::move(*notice);
      else if (state.form.error && input::tells_paste_stalled(*state.form.error)) state.form.error.reset();
    }
    return Turn<Outcome>(Stay{});
  };
  const std::function<Status()> redraw = [&] {
    return context.surface.draw([&](tui::Frame& frame) { draw(frame, std::as_const(state)); });
  };
  std::optional<TickRx> ticks;
  if constexpr (with_work) ticks.emplace(co_await start_ticks());
  for (bool dirty = true;;) {
    if (Status drawn = dirty ? redraw() : Status{}; !drawn) co_return Ended(std::move(drawn).error());
    Turn<Outcome> turn;
    if constexpr (with_work) {
      auto step = co_await next_step(context.events, *ticks, on_result.queue, state.form.tick, state.form.busy, redraw);
      if (!step) co_return Ended(std::move(step).error());
      if (!*step) co_return Ended(std::nullopt);
      if (auto* key = std::get_if<term::KeyEvent>(&**step)) turn = on_key(state, *key);
      else if (auto* paste = std::get_if<term::PasteEvent>(&**step)) turn = pasted(*paste);
      else turn = on_result.handle(state, std::get<1>(std::move(**step)));
    } else {
      auto typed = co_await next_typed(context.events, redraw);
      if (!typed) co_return Ended(std::move(typed).error());
      if (!*typed) co_return Ended(std::nullopt);
      if (auto* key = std::get_if<term::KeyEvent>(&**typed)) turn = on_key(state, *key);
      else turn = pasted(std::get<term::PasteEvent>(**typed));
    }
    if (const auto* stay = std::get_if<Stay>(&turn)) {
      dirty = stay->redraw;
      continue;
    }
    if (std::holds_alternative<Quit>(turn)) co_return Ended(std::nullopt);
    if (auto* error = std::get_if<Error>(&turn)) co_return Ended(std::move(*error));
    co_return Ended(std::optional<Outcome>(std::get<Outcome>(std::move(turn))));
  }
}

}  // namespace kestrel::main
