#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "main/secret_text.hpp"
#include "main/term_events.hpp"
#include "platform/async/awaitable.hpp"
#include "platform/async/queue.hpp"
#include "platform/async/waiter.hpp"
#include "platform/error/result.hpp"
#include "platform/random/random.hpp"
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

struct Tick {};
using TickRx = async::Receiver<Tick>;

// Ticks every `dialog_tick` on the calling coroutine's executor, the first at once, until the
// receiver is dropped.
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

// The next step of the event stream alone.
async::awaitable<term::NextEvent> next_event(TermEvents& events);

// The next key press, skipping every other event; nothing once the stream has ended. A resize
// is drawn at once by `redraw`, when given; an error when that fails.
async::awaitable<Result<std::optional<term::KeyEvent>>> next_press(TermEvents& events,
                                                                   const std::function<Status()>& redraw = {});

// What a dialog with a spinner takes in one pass: a step of the event stream, a tick, or a
// result of its background work.
template <class Result>
using DialogInput = std::variant<term::NextEvent, Tick, Result>;

// The first of the three sources, checked in a fresh random order on every pass so none
// starves. A closed result queue is never ready: a dialog whose work went away keeps waiting
// on its other sources. Without `events` (a dialog that stopped reading an ended stream) or
// without `ticks` (work waited for with nothing drawn) only the other sources are waited on.
template <class Result>
async::awaitable<DialogInput<Result>> next_input(TermEvents* events, TickRx* ticks,
                                                 async::Receiver<Result>& results) {
  for (;;) {
    const std::size_t first = random::below(3);
    for (std::size_t turn = 0; turn < 3; ++turn) {
      switch ((first + turn) % 3) {
        case 0:
          if (!events) break;
          if (auto step = events->try_next()) co_return DialogInput<Result>(std::in_place_index<0>, std::move(*step));
          break;
        case 1:
          if (ticks && ticks->try_recv()) co_return DialogInput<Result>(std::in_place_index<1>);
          break;
        default:
          if (auto result = results.try_recv())
            co_return DialogInput<Result>(std::in_place_index<2>, std::move(*result));
      }
    }
    auto waiter = async::Waiter::make();
    bool ready = ticks && !ticks->closed() && ticks->register_waiter(waiter);
    if (!results.closed()) ready = results.register_waiter(waiter) || ready;
    if (!ready) {
      using namespace boost::asio::experimental::awaitable_operators;
      if (events) co_await (events->ready() || waiter->wait());
      else co_await waiter->wait();
    }
    if (ticks) ticks->unregister_waiter(waiter.get());
    results.unregister_waiter(waiter.get());
  }
}

// The one result of background work, with nothing drawn meanwhile: none once the event stream
// ends first (a stream guarded by the stop signals ends when one is caught), an error when the
// stream fails. Every event before that is dropped.
template <class Result>
async::awaitable<kestrel::Result<std::optional<Result>>> result_unless_ended(TermEvents& events,
                                                                              async::Receiver<Result>& results) {
  using Outcome = kestrel::Result<std::optional<Result>>;
  for (;;) {
    auto input = co_await next_input<Result>(&events, nullptr, results);
    if (auto* result = std::get_if<Result>(&input)) co_return Outcome(std::move(*result));
    if (auto* step = std::get_if<term::NextEvent>(&input)) {
      if (!*step) co_return Outcome(std::move(*step).error());
      if (!**step) co_return Outcome(std::nullopt);
    }
  }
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
