#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include "platform/async/awaitable.hpp"

namespace kestrel::async {

// Runs `op` with a time limit: its value, or nullopt when the limit passed first (the operation is
// then cancelled and waited for). An exception of `op` propagates. Built on a parallel group,
// not `||`, which in Asio 1.26 reports an early failure as the time-out and loses it.
// An operation that still finishes with a value after the limit passed gives that value: a
// receive that took an element must hand it over, not drop it.
template <class T>
awaitable<std::optional<T>> with_timeout(awaitable<T> op, std::chrono::steady_clock::duration limit) {
  auto ex = co_await boost::asio::this_coro::executor;
  boost::asio::steady_timer timer(ex, limit);
  // co_spawn needs a default-constructible value to report an exception with.
  auto wrapped = [](awaitable<T> inner) -> awaitable<std::optional<T>> { co_return co_await std::move(inner); };
  auto [order, error, value, timer_error] =
      co_await boost::asio::experimental::make_parallel_group(
          boost::asio::co_spawn(ex, wrapped(std::move(op)), boost::asio::deferred),
          timer.async_wait(boost::asio::deferred))
          .async_wait(boost::asio::experimental::wait_for_one(), use_awaitable);
  (void)timer_error;
  if (!error) co_return std::move(value);
  if (order[0] != 0) co_return std::nullopt;
  std::rethrow_exception(error);
}

// The same for an operation without a value: true when it finished in time.
awaitable<bool> with_timeout(awaitable<void> op, std::chrono::steady_clock::duration limit);

}  // namespace kestrel::async
