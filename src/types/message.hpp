#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/json/record.hpp"
#include "types/attachment.hpp"
#include "types/nonce.hpp"
#include "types/user.hpp"

namespace kestrel::types {

// One chat message.
struct Message {
  std::string id;  // a local copy being sent carries its nonce here
  std::string channel_id;
  User author;
  std::string content;    // absent in JSON: empty
  std::string timestamp;  // RFC 3339, kept as text; messages are ordered by it as text
  // RFC 3339, as text, of the latest edit; none for a message never edited. Two copies of one
  // message are told apart by it: the later edit is the newer copy.
  std::optional<std::string> edited_timestamp;
  std::optional<Nonce> nonce;            // what the service echoed; see nonce_str()
  std::uint8_t type = 0;                 // absent in JSON: 0; see system_text()
  std::vector<Attachment> attachments;   // absent in JSON: none
  bool pending = false;  // local: a send or edit of this copy awaits its answer; never in JSON
  bool failed = false;   // local: the send or edit of this copy failed; never in JSON
  // local, with `failed`: why, when the service or the network said; never in JSON
  std::optional<Error> failure;
  // local, with `failed`: the service took this send but never confirmed it, so it may well be
  // posted; never in JSON
  bool unconfirmed = false;

  // None for an ordinary message; for a system message the line shown in its place.
  std::optional<std::string> system_text() const;

  // The nonce as text: a string as is, an integer in decimal, another number in its shortest
  // exact form; none when absent or a boolean, array or object.
  std::optional<std::string> nonce_str() const;

  // The local copy of an own send that the service has not confirmed: marked pending or failed,
  // with the nonce it was sent with as its id. A confirmed copy carries the service's id, and a
  // pending edit the id of the message it changes, so neither counts.
  bool is_unsent() const;

  friend bool operator==(const Message&, const Message&) = default;
};

// A channel's kept messages, older pages in front. A deque, so that a live message joining at
// the back while the oldest leaves the front costs the same however many are kept.
using MessageList = std::deque<Message>;

constexpr auto json_record(const Message*) {
  return json::record("Message", json::field<&Message::id>("id"),
                      json::field<&Message::channel_id>("channel_id"),
                      json::field<&Message::author>("author"),
                      json::defaulted_field<&Message::content>("content"),
                      json::field<&Message::timestamp>("timestamp"),
                      json::field<&Message::edited_timestamp>("edited_timestamp"),
                      json::field<&Message::nonce>("nonce"),
                      json::defaulted_field<&Message::type>("type"),
                      json::defaulted_field<&Message::attachments>("attachments"));
}

}  // namespace kestrel::types
