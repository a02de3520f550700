#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"
#include "platform/net/http.hpp"

namespace kestrel::rest {

// Receives and reads a reply's body. Receiving is part of reading: a body that cannot arrive
// fails with the same outer context as one that cannot be parsed.
template <class T>
async::awaitable<Result<T>> read_reply(net::Response& reply, Result<T> (*read)(std::string_view),
                                       std::string context) {
  auto text = co_await reply.text();
  if (!text) co_return std::move(text).error().context(std::move(context));
  auto value = read(*text);
  if (!value) co_return std::move(value).error().context("error decoding response body").context(std::move(context));
  co_return std::move(*value);
}

}  // namespace kestrel::rest
