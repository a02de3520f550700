/*
 * Builds a channel's message requests and runs them. with_body or a GET lambda makes a fresh
 * request for each attempt of Rest::send, exchange turns an error status into its error, and
 * read_reply reads the body as a message or a list of them under the operation's context.
 */
#include "rest/message_requests.hpp"

#include <utility>

#include <boost/json/object.hpp>

#include "platform/json/write.hpp"
#include "rest/read_reply.hpp"
#include "rest/status.hpp"
#include "types/read.hpp"

namespace kestrel::rest {
namespace {

// One request with a JSON body, made afresh for each attempt from the same values.
RequestBuilder with_body(std::string method, Result<std::string> url, std::string body) {
  // The lambda keeps its own copies of all three values and is called once per attempt, so a
  // repeated 429 resends the same method, url and body.
  return [method = std::move(method), url = std::move(url), body = std::move(body)]() -> Result<net::Request> {
    // A url that could not be built fails each call, and Rest::send then ends with that error
    // before anything leaves.
    if (!url) return url.error();
    return net::Request{method, *url, {}, body};
  };
}

// Sends, turns an error status into its error, then reads the body as T under `context`.
template <class T>
awaitable<Result<T>> exchange(const Rest& rest, RequestBuilder build, Result<T> (*read)(std::string_view),
                              std::string context) {
  auto reply = co_await rest.send(std::move(build));
  if (!reply) co_return std::move(reply).error();
  if (auto status = error_for_status(*reply); !status) co_return std::move(status).error();
  co_return co_await read_reply(*reply, read, std::move(context));
}

}  // namespace

std::string send_message_body(const std::string& content, const std::string& nonce,
                              const std::optional<ReplyTarget>& reply) {
  // The nonce is written as a JSON string; message_reference is added only when a reply target is
  // given.
  boost::json::object body{{"content", content}, {"nonce", nonce}};
  if (reply) {
    body["message_reference"] = boost::json::object{{"channel_id", reply->channel_id}, {"message_id", reply->message_id}};
  }
  return json::write_sorted(body);
}

awaitable<Result<types::Message>> send_message(Rest rest, std::string channel_id, std::string content,
                                               std::string nonce, std::optional<ReplyTarget> reply) {
  RequestBuilder build =
      with_body("POST", rest.url("/channels/{}/messages", {channel_id}), send_message_body(content, nonce, reply));
  co_return co_await exchange(rest, std::move(build), &types::read_message, "send message");
}

awaitable<Result<std::vector<types::Message>>> messages_before(Rest rest, std::string channel_id,
                                                               std::string before_id, std::uint32_t limit) {
  // rest.url takes string_views, so the limit is first turned into a string that lives through the
  // call.
  const auto count = std::to_string(limit);
  const auto url = rest.url("/channels/{}/messages?before={}&limit={}", {channel_id, before_id, count});
  // The url, built or failed, is copied into the builder, which checks it on each attempt as
  // with_body does.
  RequestBuilder build = [url]() -> Result<net::Request> {
    if (!url) return url.error();
    return net::Request::get(*url);
  };
  co_return co_await exchange(rest, std::move(build), &types::read_messages, "parse messages");
}

awaitable<Result<types::Message>> edit_message(Rest rest, std::string channel_id, std::string message_id,
                                               std::string content) {
  RequestBuilder build = with_body("PATCH", rest.url("/channels/{}/messages/{}", {channel_id, message_id}),
                                   json::write_sorted(boost::json::object{{"content", content}}));
  co_return co_await exchange(rest, std::move(build), &types::read_message, "edit message");
}

}  // namespace kestrel::rest
