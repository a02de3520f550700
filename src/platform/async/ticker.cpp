/*
 * Deadline checks the clock on poll and arms its timer only while a select waits; Ticker moves its
 * deadline along the grid whenever a poll takes a beat.
 */
#include "platform/async/ticker.hpp"

#include <boost/asio/steady_timer.hpp>

#include "platform/async/as_result.hpp"

namespace kestrel::async {

struct Deadline::Timer {
  boost::asio::steady_timer asio;
};

Deadline::Deadline(executor ex) : timer_(std::make_unique<Timer>(Timer{boost::asio::steady_timer(std::move(ex))})) {}
Deadline::Deadline(Deadline&&) noexcept = default;
Deadline& Deadline::operator=(Deadline&&) noexcept = default;
Deadline::~Deadline() = default;

std::optional<std::optional<Tick>> Deadline::poll() const {
  if (due()) return std::optional<Tick>(Tick{});
  return std::nullopt;
}

bool Deadline::register_waiter(const std::shared_ptr<Waiter>& waiter) {
  // While unset, the deadline is not ready and arms no timer, so only the other sources can wake
  // the waiter.
  if (!at_) return false;
  if (due()) return true;
  timer_->asio.expires_at(*at_);
  timer_->asio.async_wait([weak = std::weak_ptr<Waiter>(waiter)](boost::system::error_code error) {
    if (error) return;  // cancelled: the select went on without it
    if (auto woken = weak.lock()) woken->notify();
  });
  return false;
}

// Cancels any armed wait, and the handler above ignores the resulting error.
void Deadline::unregister_waiter(const Waiter*) { timer_->asio.cancel(); }

awaitable<boost::system::error_code> Deadline::wait() {
  timer_->asio.expires_at(*at_);
  auto [error] = co_await timer_->asio.async_wait(as_result);
  co_return error;
}

Ticker::Ticker(executor ex, std::chrono::steady_clock::duration period, FirstTick first)
    : deadline_(std::move(ex)),
      period_(period),
      next_(std::chrono::steady_clock::now() + (first == FirstTick::Now ? std::chrono::steady_clock::duration{} : period)) {
  deadline_.expires_at(next_);
}

std::optional<std::optional<Tick>> Ticker::poll() {
  auto beat = deadline_.poll();
  if (!beat) return beat;
  // With Burst, a period of 10 ms, a beat due at 100 and now at 135 give a next of 110, which is
  // already past; the following polls then return beats at once until the grid passes 135.
  next_ = next_tick(next_, period_, MissedTicks::Burst, std::chrono::steady_clock::now());
  deadline_.expires_at(next_);
  return beat;
}

}  // namespace kestrel::async
