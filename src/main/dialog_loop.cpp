/*
 * Reading helpers shared by the dialogs: a tick coroutine that feeds a queue, key filters, field
 * editing for plain and secret text, and loops over the event stream. The loops take whatever is
 * buffered before they wait.
 */
#include "main/dialog_loop.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>

#include "platform/async/interval.hpp"
#include "platform/text/utf8.hpp"

namespace kestrel::main {
namespace {

async::awaitable<void> tick_into(async::Sender<Tick> tx) {
  async::Interval interval(co_await boost::asio::this_coro::executor, dialog_tick);
  for (;;) {
    co_await interval.tick();
    // send fails once the receiver is dropped, which ends the coroutine.
    if (!tx.send(Tick{})) co_return;
  }
}

}  // namespace

async::awaitable<TickRx> start_ticks() {
  auto [tx, rx] = async::make_queue<Tick>();
  // Detached, so the ticker runs on after start_ticks returns and stops only when a send fails.
  boost::asio::co_spawn(co_await boost::asio::this_coro::executor, tick_into(std::move(tx)), boost::asio::detached);
  co_return std::move(rx);
}

const term::KeyEvent* pressed(const term::TermEvent& event) {
  const auto* key = std::get_if<term::KeyEvent>(&event);
  return key != nullptr && key->kind == term::KeyKind::Press ? key : nullptr;
}

// Control held with others still counts, as in the main key map.
bool is_cancel(const term::KeyEvent& key) {
  return key.code == term::KeyCode::Esc || (same_key(key, term::ctrl(U'c')) && key.is(term::Modifiers::Control));
}

std::optional<char32_t> typed(const term::KeyEvent& key) {
  // Ctrl-c is left out so that it cancels rather than typing a c.
  if (key.code != term::KeyCode::Char || is_cancel(key)) return std::nullopt;
  return key.ch;
}

bool edit_field(SecretText& field, const term::KeyEvent& key) {
  if (key.code == term::KeyCode::Backspace) {
    field.drop_last();
    return true;
  }
  if (const auto ch = typed(key)) {
    field.append(*ch);
    return true;
  }
  return false;
}

bool edit_field(std::string& field, const term::KeyEvent& key) {
  if (key.code == term::KeyCode::Backspace) {
    text::drop_last_scalar(field);
    return true;
  }
  if (const auto ch = typed(key)) {
    text::append_utf8(field, *ch);
    return true;
  }
  return false;
}

async::awaitable<term::NextEvent> next_event(TermEvents& events) {
  for (;;) {
    // Buffered events are taken without waiting; ready() is awaited only when none is buffered.
    if (auto step = events.try_next()) co_return std::move(*step);
    co_await events.ready();
  }
}

async::awaitable<Result<std::optional<term::KeyEvent>>> next_press(TermEvents& events,
                                                                   const std::function<Status()>& redraw) {
  using Press = Result<std::optional<term::KeyEvent>>;
  for (;;) {
    term::NextEvent step = co_await next_event(events);
    // An error means the stream failed and an empty step means it ended; each becomes the matching
    // result.
    if (!step) co_return Press(std::move(step).error());
    if (!*step) co_return Press(std::nullopt);
    // Without redraw a resize falls through and is skipped along with every other non-press event.
    if (redraw && std::holds_alternative<term::ResizeEvent>(**step)) {
      if (Status drawn = redraw(); !drawn) co_return Press(std::move(drawn).error());
      continue;
    }
    if (const term::KeyEvent* key = pressed(**step)) co_return Press(*key);
  }
}

}  // namespace kestrel::main
