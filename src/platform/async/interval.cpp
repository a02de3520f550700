#include "platform/async/interval.hpp"

#include <boost/asio/this_coro.hpp>

namespace kestrel::async {

Interval::Interval(executor ex, std::chrono::steady_clock::duration period)
    : timer_(std::move(ex)), period_(period), next_(std::chrono::steady_clock::now()) {}

awaitable<void> Interval::tick() {
  timer_.expires_at(next_);
  next_ += period_;
  co_await timer_.async_wait(use_awaitable);
}

awaitable<void> sleep_for(std::chrono::steady_clock::duration duration) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, duration);
  co_await timer.async_wait(use_awaitable);
}

}  // namespace kestrel::async
