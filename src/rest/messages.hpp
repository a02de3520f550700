#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"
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

// POST /channels/{channel}/messages. A reply that is not a message: "send message".
async::awaitable<Result<types::Message>> send_message(Rest rest, std::string channel_id, std::string content,
                                                      std::string nonce, std::optional<ReplyTarget> reply);

// PATCH /channels/{channel}/messages/{message} with {"content": text}. A reply that is not a
// message: "edit message".
async::awaitable<Result<types::Message>> edit_message(Rest rest, std::string channel_id, std::string message_id,
                                                      std::string content);

// DELETE /channels/{channel}/messages/{message}; the status alone decides.
async::awaitable<Status> delete_message(Rest rest, std::string channel_id, std::string message_id);

}  // namespace kestrel::rest
