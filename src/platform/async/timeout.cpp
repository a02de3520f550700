/*
 * Supplies the timer for with_timeout and adapts operations without a value to the templated
 * version.
 */
#include "platform/async/timeout.hpp"

#include <variant>

#include "platform/async/as_result.hpp"

namespace kestrel::async {

awaitable<std::monostate> pause(std::chrono::steady_clock::duration limit) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, limit);
  // Ends either way, since expiry and cancellation give the same monostate.
  auto [cancelled] = co_await timer.async_wait(as_result);
  (void)cancelled;
  co_return std::monostate{};
}

awaitable<bool> with_timeout(awaitable<void> op, std::chrono::steady_clock::duration limit) {
  // Gives a void operation a value, so the template can hold its result in an optional.
  auto done = [](awaitable<void> inner) -> awaitable<std::monostate> {
    co_await std::move(inner);
    co_return std::monostate{};
  };
  auto result = co_await with_timeout(done(std::move(op)), limit);
  co_return result.has_value();
}

}  // namespace kestrel::async
