/*
 * Ticks on one timer: each tick waits for next_, then advance moves next_ along the grid through
 * next_tick, given the current time and the missed-tick policy.
 */
#include "platform/async/interval.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

namespace kestrel::async {

Interval::Interval(executor ex, std::chrono::steady_clock::duration period, MissedTicks missed)
    : deadline_(std::move(ex)), period_(period), next_(std::chrono::steady_clock::now()), missed_(missed) {}

void Interval::advance() { next_ = next_tick(next_, period_, missed_, std::chrono::steady_clock::now()); }

awaitable<void> Interval::tick() {
  deadline_.expires_at(next_);
  const boost::system::error_code error = co_await deadline_.wait();
  // Any error, cancellation included, leaves as an exception, and next_ is not advanced.
  if (error) throw boost::system::system_error(error);
  advance();
}

awaitable<bool> Interval::tick_unless_cancelled() {
  deadline_.expires_at(next_);
  const boost::system::error_code error = co_await deadline_.wait();
  if (error == boost::asio::error::operation_aborted) co_return false;
  advance();
  co_return true;
}

awaitable<void> sleep_for(std::chrono::steady_clock::duration duration) {
  // Waits with plain use_awaitable, so a cancelled sleep throws operation_aborted.
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, duration);
  co_await timer.async_wait(use_awaitable);
}

}  // namespace kestrel::async
