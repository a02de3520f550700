#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"
#include "platform/net/http.hpp"
#include "rest/rest.hpp"
#include "rest/status.hpp"

namespace kestrel::rest {

// A builder of one GET of `url`; a url that could not be built fails every attempt with its error.
RequestBuilder get_of(Result<std::string> url);
// A builder of one request without a body.
RequestBuilder request_of(std::string method, Result<std::string> url);
// A builder of one request with a JSON body, made afresh for each attempt from the same values.
RequestBuilder request_of(std::string method, Result<std::string> url, std::string body);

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

// The request runner of every operation: sends through `Rest::send`, turns a status from 400 to
// 599 into its error, then reads the body with `read` under `context`.
template <class T>
async::awaitable<Result<T>> fetch(const Rest& rest, RequestBuilder build, Result<T> (*read)(std::string_view),
                                  std::string context) {
  auto reply = co_await rest.send(std::move(build));
  if (!reply) co_return std::move(reply).error();
  if (auto status = co_await error_for_status(*reply); !status) co_return std::move(status).error();
  co_return co_await read_reply(*reply, read, std::move(context));
}

// The same for an operation whose reply body is not read: the status alone decides.
async::awaitable<Status> fetch_status(const Rest& rest, RequestBuilder build);

}  // namespace kestrel::rest
