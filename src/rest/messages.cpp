#include "rest/messages.hpp"

#include <utility>

#include <boost/json/object.hpp>

#include "platform/json/write.hpp"
#include "rest/fetch.hpp"
#include "types/read.hpp"

namespace kestrel::rest {

std::string send_message_body(const std::string& content, const std::string& nonce,
                              const std::optional<ReplyTarget>& reply) {
  boost::json::object body{{"content", content}, {"nonce", nonce}};
  if (reply) {
    body["message_reference"] = boost::json::object{{"channel_id", reply->channel_id}, {"message_id", reply->message_id}};
  }
  return json::write_sorted(body);
}

awaitable<Result<std::vector<types::Message>>> messages(Rest rest, std::string channel_id, std::uint32_t limit) {
  const auto count = std::to_string(limit);
  RequestBuilder build = get_of(rest.url("/channels/{}/messages?limit={}", {channel_id, count}));
  co_return co_await fetch(rest, std::move(build), &types::read_messages, "parse messages");
}

awaitable<Result<std::vector<types::Message>>> messages_before(Rest rest, std::string channel_id,
                                                               std::string before_id, std::uint32_t limit) {
  const auto count = std::to_string(limit);
  RequestBuilder build = get_of(rest.url("/channels/{}/messages?before={}&limit={}", {channel_id, before_id, count}));
  co_return co_await fetch(rest, std::move(build), &types::read_messages, "parse messages");
}

awaitable<Result<types::Message>> send_message(Rest rest, std::string channel_id, std::string content,
                                               std::string nonce, std::optional<ReplyTarget> reply) {
  RequestBuilder build =
      request_of("POST", rest.url("/channels/{}/messages", {channel_id}), send_message_body(content, nonce, reply));
  co_return co_await fetch(rest, std::move(build), &types::read_message, "send message");
}

awaitable<Result<types::Message>> edit_message(Rest rest, std::string channel_id, std::string message_id,
                                               std::string content) {
  RequestBuilder build = request_of("PATCH", rest.url("/channels/{}/messages/{}", {channel_id, message_id}),
                                    json::write_sorted(boost::json::object{{"content", content}}));
  co_return co_await fetch(rest, std::move(build), &types::read_message, "edit message");
}

awaitable<Status> delete_message(Rest rest, std::string channel_id, std::string message_id) {
  RequestBuilder build = request_of("DELETE", rest.url("/channels/{}/messages/{}", {channel_id, message_id}));
  co_return co_await fetch_status(rest, std::move(build));
}

}  // namespace kestrel::rest
