/*
 * Builds deferred request factories that carry a method, a possibly failed URL and an optional
 * body, and sends one through Rest, keeping only whether the reply's status was an error.
 */
#include "rest/fetch.hpp"

namespace kestrel::rest {

RequestBuilder get_of(Result<std::string> url) { return request_of("GET", std::move(url)); }

RequestBuilder request_of(std::string method, Result<std::string> url) {
  return [method = std::move(method), url = std::move(url)]() -> Result<net::Request> {
    // A failed URL is reported only when the builder runs, as the request's error.
    if (!url) return url.error();
    return net::Request{method, *url, {}, {}};
  };
}

RequestBuilder request_of(std::string method, Result<std::string> url, std::string body) {
  return [method = std::move(method), url = std::move(url), body = std::move(body)]() -> Result<net::Request> {
    if (!url) return url.error();
    return net::Request{method, *url, {}, body};
  };
}

async::awaitable<Status> fetch_status(const Rest& rest, RequestBuilder build) {
  auto reply = co_await rest.send(std::move(build));
  if (!reply) co_return std::move(reply).error();
  co_return co_await error_for_status(*reply);
}

}  // namespace kestrel::rest
