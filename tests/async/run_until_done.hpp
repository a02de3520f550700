#pragma once

#include <future>
#include <optional>
#include <type_traits>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "platform/async/awaitable.hpp"

namespace kestrel::testing {

// Runs the coroutine on `io` until it and everything it started have finished; returns its value
// or rethrows its exception.
template <class T>
T run_until_done(boost::asio::io_context& io, async::awaitable<T> coro) {
  if constexpr (std::is_void_v<T>) {
    auto future = boost::asio::co_spawn(io, std::move(coro), boost::asio::use_future);
    io.restart();
    io.run();
    future.get();
  } else {
    // co_spawn wants a default-constructible value; Result<T> is not one.
    auto wrapped = [](async::awaitable<T> inner) -> async::awaitable<std::optional<T>> { co_return co_await std::move(inner); };
    auto future = boost::asio::co_spawn(io, wrapped(std::move(coro)), boost::asio::use_future);
    io.restart();
    io.run();
    return *future.get();
  }
}

}  // namespace kestrel::testing
