#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include "platform/async/awaitable.hpp"

namespace kestrel::async {

// Runs `op` unless `stop` finishes first: its value, or nullopt when `stop` came first (the
// operation is then cancelled and waited for). An exception of `op` propagates; `stop`'s own
// outcome is not looked at. Built on a parallel group, not `||`, which in Asio 1.26 reports an
// early failure as the other branch's success and loses it. An operation that still finishes
// with a value after `stop` came gives that value: a receive that took an element must hand it
// over, not drop it.
template <class T, class S>
awaitable<std::optional<T>> unless_first(awaitable<T> op, awaitable<S> stop) {
  auto ex = co_await boost::asio::this_coro::executor;
  // co_spawn needs a default-constructible value to report an exception with.
  auto wrapped = [](awaitable<T> inner) -> awaitable<std::optional<T>> { co_return co_await std::move(inner); };
  auto [order, error, value, stop_error, stop_value] =
      co_await boost::asio::experimental::make_parallel_group(
          boost::asio::co_spawn(ex, wrapped(std::move(op)), boost::asio::deferred),
          boost::asio::co_spawn(ex, std::move(stop), boost::asio::deferred))
          .async_wait(boost::asio::experimental::wait_for_one(), use_awaitable);
  (void)stop_error;
  (void)stop_value;
  if (!error) co_return std::move(value);
  if (order[0] != 0) co_return std::nullopt;
  std::rethrow_exception(error);
}

// Waits out `limit`, or less when cancelled.
awaitable<std::monostate> pause(std::chrono::steady_clock::duration limit);

// Runs `op` with a time limit: its value, or nullopt when the limit passed first, as
// `unless_first` with the limit for `stop`.
template <class T>
awaitable<std::optional<T>> with_timeout(awaitable<T> op, std::chrono::steady_clock::duration limit) {
  co_return co_await unless_first(std::move(op), pause(limit));
}

// The same for an operation without a value: true when it finished in time.
awaitable<bool> with_timeout(awaitable<void> op, std::chrono::steady_clock::duration limit);

}  // namespace kestrel::async
