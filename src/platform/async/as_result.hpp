#pragma once

#include <boost/asio/as_tuple.hpp>

#include "platform/async/awaitable.hpp"

namespace kestrel::async {

// The completion token for an operation whose failure is an answer rather than an exception: the
// coroutine gets the error code first in a tuple, with the operation's results after it.
inline constexpr auto as_result = boost::asio::as_tuple(use_awaitable);

}  // namespace kestrel::async
