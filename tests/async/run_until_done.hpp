#pragma once

#include <future>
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
  auto future = boost::asio::co_spawn(io, std::move(coro), boost::asio::use_future);
  io.restart();
  io.run();
  return future.get();
}

}  // namespace kestrel::testing
