#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"
#include "rest/delete_outcome.hpp"
#include "rest/rest.hpp"
#include "types/message.hpp"

namespace kestrel::rest {

// The message a new message answers.
struct ReplyTarget {
  std::string channel_id;
  std::string message_id;
};

// The body of a new message: content, the optional reference, then the nonce (always a JSON
// string, so the service echoes it back as the same text).
std::string send_message_body(const std::string& content, const std::string& nonce,
                              const std::optional<ReplyTarget>& reply);

// GET /channels/{channel}/messages?limit={limit}: the latest page, newest first. "parse messages".
async::awaitable<Result<std::vector<types::Message>>> messages(Rest rest, std::string channel_id, std::uint32_t limit);

// GET /channels/{channel}/messages?before={message}&limit={limit}, in the reply's order. A body
// that is not a list of messages: "parse messages".
async::awaitable<Result<std::vector<types::Message>>> messages_before(Rest rest, std::string channel_id,
                                                                      std::string before_id, std::uint32_t limit);

// A request that changes a message and went out: the message as the service answered it, or why
// its answer was lost: a 2xx that could not be read ("send message", "edit message"), the
// connection cut after the request went out, or the answer later than the time limit. The
// service may well have acted on it all the same: only the Gateway's echo, or a page, can tell.
struct Posted {
  Result<types::Message> message;
};

// POST /channels/{channel}/messages. An error when the post failed; a reply that is not a message
// fails as "send message" too unless its status was a 2xx. Taken back by `take_back` before it
// left, it fails with `taken_back_reason` and nothing is posted.
async::awaitable<Result<Posted>> send_message(Rest rest, std::string channel_id, std::string content,
                                              std::string nonce, std::optional<ReplyTarget> reply,
                                              std::optional<TakeBack> take_back = std::nullopt);

// PATCH /channels/{channel}/messages/{message} with {"content": text}. A reply that is not a
// message: "edit message", an error unless its status was a 2xx. An answer lost after the request
// went out is an error that `answer_lost` (rest/status.hpp) tells apart: the edit may have been made.
async::awaitable<Result<Posted>> edit_message(Rest rest, std::string channel_id, std::string message_id,
                                                      std::string content);

// DELETE /channels/{channel}/messages/{message}; the status alone decides.
async::awaitable<Status> delete_message(Rest rest, std::string channel_id, std::string message_id);

// The same DELETE, its ending told apart: a 404 means gone, whoever deleted it.
async::awaitable<DeleteOutcome> delete_message_outcome(Rest rest, std::string channel_id, std::string message_id);

// The messages of one search reply written by `author_id`: the reply's `messages` holds groups
// (arrays) of messages, read in order. Anything that is not such a group or not a readable
// message is passed over, and so is a reply of another shape: it holds no hits.
std::vector<types::Message> authored_hits(const boost::json::value& reply, std::string_view author_id);

// How often a search answered 202 is asked again before it fails.
inline constexpr int search_unready_repeats = 5;

// GET /channels/{channel}/messages/search?author_id={author}&offset={offset}: the page's
// messages by that author, as authored_hits reads them. A body that is not JSON: "parse search".
// A 202 means the service's index is not ready: the same page is asked again after the reply's
// `retry_after` seconds (1 to 30; 2 when absent), through the client's sleeper, at most
// search_unready_repeats times; a 202 after that fails "the service's search index is not ready".
// `waiting`, when given, is told the number of each such wait (1 to search_unready_repeats)
// before it begins.
using IndexWaits = std::function<void(int wait)>;
async::awaitable<Result<std::vector<types::Message>>> search_my_messages(Rest rest, std::string channel_id,
                                                                         std::string author_id, std::uint32_t offset,
                                                                         IndexWaits waiting = {});

}  // namespace kestrel::rest
