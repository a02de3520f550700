/*
 * Rings a channel's call with a POST of the fixed ring body; an error status becomes the failure.
 */
#include "rest/call_requests.hpp"

#include <utility>

#include "rest/status.hpp"

namespace kestrel::rest {

awaitable<Status> ring_call(Rest rest, std::string channel_id) {
  auto url = rest.url("/channels/{}/call/ring", {channel_id});
  // A URL that failed to build is returned as the request's error.
  RequestBuilder build = [url = std::move(url)]() -> Result<net::Request> {
    if (!url) return url.error();
    return net::Request{"POST", *url, {}, ring_body};
  };
  auto reply = co_await rest.send(std::move(build));
  if (!reply) co_return std::move(reply).error();
  co_return co_await error_for_status(*reply);
}

}  // namespace kestrel::rest
