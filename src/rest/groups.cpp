/*
 * Builds the group-channel requests and runs them. Each operation makes a RequestBuilder from
 * rest.url and an optional JSON body, then hands it to fetch, which also reads a channel from the
 * reply, or to fetch_status.
 */
#include "rest/groups.hpp"

#include <utility>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "platform/json/write.hpp"
#include "rest/fetch.hpp"
#include "types/record_readers.hpp"

namespace kestrel::rest {

std::string group_dm_body(const std::vector<std::string>& user_ids) {
  boost::json::array recipients;
  // Each id stays a JSON string, in the given order; an empty list writes {"recipients":[]}.
  for (const auto& id : user_ids) recipients.emplace_back(id);
  return json::write_sorted(boost::json::object{{"recipients", std::move(recipients)}});
}

awaitable<Result<types::Channel>> create_group_dm(Rest rest, std::vector<std::string> user_ids) {
  RequestBuilder build = request_of("POST", rest.url("/users/@me/channels"), group_dm_body(user_ids));
  co_return co_await fetch(rest, std::move(build), &types::read_channel, "create group");
}

awaitable<Status> add_recipient(Rest rest, std::string channel_id, std::string user_id) {
  // An id that cannot be a path segment fails the builder, so nothing is sent.
  RequestBuilder build = request_of("PUT", rest.url("/channels/{}/recipients/{}", {channel_id, user_id}), "{}");
  co_return co_await fetch_status(rest, std::move(build));
}

awaitable<Status> close_channel(Rest rest, std::string channel_id) {
  RequestBuilder build = request_of("DELETE", rest.url("/channels/{}", {channel_id}));
  co_return co_await fetch_status(rest, std::move(build));
}

}  // namespace kestrel::rest
