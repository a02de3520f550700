/*
 * Runs a channel's message operations over fetch.hpp's builders and runner. Reads go through
 * fetch. Sends and edits go through change_message, which keeps a 2xx whose body cannot be read as
 * a Posted holding the error. delete_message_outcome sorts a DELETE's failures into gone, refused
 * or passing, and search_my_messages repeats a 202 search after the wait it asks for, then filters
 * the page with authored_hits.
 */
#include "rest/messages.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <fmt/format.h>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "rest/fetch.hpp"
#include "types/record_readers.hpp"

namespace kestrel::rest {
namespace {

// How long a search answered 202 (its index still being built) asks to wait: the body's
// `retry_after` in seconds, kept within one and thirty; two when absent or not a number.
std::chrono::steady_clock::duration unready_wait(const Result<std::string>& body) {
  // This default holds when the body is unreadable, not JSON, or not an object, or when
  // retry_after is missing or not a number; a retry_after given as the string "3" also waits 2.
  double seconds = 2;
  if (body) {
    const auto value = json::parse(*body);
    const auto* object = value ? value->if_object() : nullptr;
    const auto* retry = object ? object->if_contains("retry_after") : nullptr;
    // Clamped, so a retry_after of 45 waits 30 seconds and one of 0.2 waits one.
    if (retry && retry->is_number()) seconds = std::clamp(retry->to_number<double>(), 1.0, 30.0);
  }
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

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

namespace {

// A request that changes a message, sent once: its answer, or why there is none. An answer lost
// after the request went out stays an error (net::answer_lost tells it apart): the caller knows
// the service may have made the change.
awaitable<Result<Posted>> change_message(const Rest& rest, RequestBuilder build, std::string context,
                                         std::optional<TakeBack> take_back = std::nullopt) {
  auto answer = co_await rest.send(std::move(build), std::move(take_back));
  if (!answer) co_return std::move(answer).error();
  // A status from 400 to 599, including a 429 still standing after Rest::send's retries, fails
  // before the body is read.
  if (auto status = co_await error_for_status(*answer); !status) co_return std::move(status).error();
  auto message = co_await read_reply(*answer, &types::read_message, std::move(context));
  // Only a 2xx keeps an unreadable body as a Posted holding that error, since the service accepted
  // the request and the change may exist. Any other status that passed, such as a 3xx, makes the
  // read error the call's error.
  const bool took = answer->status() >= 200 && answer->status() < 300;
  if (!message && !took) co_return std::move(message).error();
  co_return Posted{std::move(message)};
}

}  // namespace

awaitable<Result<Posted>> send_message(Rest rest, std::string channel_id, std::string content,
                                       std::string nonce, std::optional<ReplyTarget> reply,
                                       std::optional<TakeBack> take_back) {
  RequestBuilder build =
      request_of("POST", rest.url("/channels/{}/messages", {channel_id}), send_message_body(content, nonce, reply));
  co_return co_await change_message(rest, std::move(build), "send message", std::move(take_back));
}

awaitable<Result<Posted>> edit_message(Rest rest, std::string channel_id, std::string message_id,
                                       std::string content) {
  RequestBuilder build = request_of("PATCH", rest.url("/channels/{}/messages/{}", {channel_id, message_id}),
                                    json::write_sorted(boost::json::object{{"content", content}}));
  co_return co_await change_message(rest, std::move(build), "edit message");
}

awaitable<Status> delete_message(Rest rest, std::string channel_id, std::string message_id) {
  RequestBuilder build = request_of("DELETE", rest.url("/channels/{}/messages/{}", {channel_id, message_id}));
  co_return co_await fetch_status(rest, std::move(build));
}

awaitable<DeleteOutcome> delete_message_outcome(Rest rest, std::string channel_id, std::string message_id) {
  using Kind = DeleteOutcome::Kind;
  auto url = rest.url("/channels/{}/messages/{}", {channel_id, message_id});
  // An id that cannot be put in a path never will be.
  if (!url) co_return DeleteOutcome{Kind::Refused, url.error(), url.error().innermost()};
  RequestBuilder build = request_of("DELETE", std::move(url));
  auto reply = co_await rest.send(std::move(build));
  // A transport failure is Passing, with no reason given.
  if (!reply) co_return DeleteOutcome{Kind::Passing, std::move(reply).error(), {}};
  const unsigned status = reply->status();
  // Checked before error_for_status, so a 404 becomes Gone, with no error, rather than a refusal.
  if (status == 404) co_return DeleteOutcome{Kind::Gone, std::nullopt, {}, true};
  auto failure = co_await error_for_status(*reply);
  // Any status that error_for_status lets through yields a default-constructed outcome.
  if (failure) co_return DeleteOutcome{};
  Error error = std::move(failure).error();
  // Server errors, a 429 left over after Rest::send's retries, and 408 are Passing. Every other
  // status error, such as 403, is Refused, with its innermost message as the reason.
  if (status >= 500 || status == 429 || status == 408) co_return DeleteOutcome{Kind::Passing, std::move(error), {}};
  std::string reason = error.innermost();
  co_return DeleteOutcome{Kind::Refused, std::move(error), std::move(reason)};
}

std::vector<types::Message> authored_hits(const boost::json::value& reply, std::string_view author_id) {
  std::vector<types::Message> hits;
  const auto* object = reply.if_object();
  const auto* groups = object ? object->if_contains("messages") : nullptr;
  // A reply without a messages array holds no hits, so the result is empty rather than an error.
  if (!groups || !groups->is_array()) return hits;
  for (const auto& group : groups->get_array()) {
    if (!group.is_array()) continue;
    for (const auto& element : group.get_array()) {
      // An element that does not read as a message is skipped, and so is one by another author.
      auto message = types::message_from(element);
      if (message && message->author.id == author_id) hits.push_back(std::move(*message));
    }
  }
  return hits;
}

awaitable<Result<std::vector<types::Message>>> search_my_messages(Rest rest, std::string channel_id,
                                                                  std::string author_id, std::uint32_t offset,
                                                                  IndexWaits waiting) {
  const auto from = std::to_string(offset);
  for (int repeats = 0;; ++repeats) {
    RequestBuilder build =
        get_of(rest.url("/channels/{}/messages/search?author_id={}&offset={}", {channel_id, author_id, from}));
    auto reply = co_await rest.send(std::move(build));
    if (!reply) co_return std::move(reply).error();
    if (auto status = co_await error_for_status(*reply); !status) co_return std::move(status).error();
    if (reply->status() == 202) {
      // No hits yet, not "no hits": the same page is asked for again once the wait has passed.
      if (repeats == search_unready_repeats) co_return Error("the service's search index is not ready");
      // The body is read even when the read fails; unready_wait then falls back to two seconds.
      const auto wait = unready_wait(co_await reply->text());
      if (waiting) waiting(repeats + 1);
      // Sleeps through the client's sleeper, holding no permit, so the account's other requests go
      // on meanwhile.
      co_await rest.pause(wait);
      continue;
    }
    // Any status other than 202 that passed error_for_status is read as JSON, under "parse
    // search".
    auto page = co_await read_reply(*reply, &json::parse, "parse search");
    if (!page) co_return std::move(page).error();
    co_return authored_hits(*page, author_id);
  }
}

}  // namespace kestrel::rest
