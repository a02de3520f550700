#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kestrel::async {

// The coroutine type of every asynchronous operation in the program.
template <class T>
using awaitable = boost::asio::awaitable<T>;

using executor = boost::asio::any_io_executor;

// Asio 1.26 has no default completion token: every operation names this one.
inline constexpr auto use_awaitable = boost::asio::use_awaitable;

}  // namespace kestrel::async
