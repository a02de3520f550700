#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "platform/error/error.hpp"
#include "types/message.hpp"

// The one rule by which an account's stored messages change, whatever road the news comes by:
// the live connection, a page, the answer of an own send, edit or delete, the purge, the timed
// auto-delete. Nothing else writes `App.messages_by_channel`.
//
// What the service says of a message is applied so that
// - a delete is final for its id: no page, echo or late answer brings the message back;
// - a later edit wins over an earlier copy, by its edit time, whichever comes last;
// - a latest page speaks for everything it could have known: over it stays only what arrived
//   after it was asked, and an older page lands only where it meets what is stored.
// The person's own requests still on their way (sends, edits, deletes) are shown over that until
// the service's word settles them: an answer, an echo on the live connection, or a later page.
// An answer lost after the request went out is no failure: the request stays unconfirmed until
// an echo or a page tells what the service made of it.
namespace kestrel::app {

// The refusal to delete the local copy of a send that has not been answered yet.
inline constexpr std::string_view still_sending_notice = "can't delete — still sending";
// A send not gone out yet that the person took back: nothing of it was sent.
inline constexpr std::string_view taken_back_notice = "taken back — not sent";

// A channel keeps at most this many messages once a live one has joined or its latest page has
// landed, the oldest by id leaving first.
inline constexpr std::size_t kept_messages_cap = 500;

// ---- What the service says.

// A new message on the live connection. True when it is new to the channel (neither the echo of
// an own send nor a repeat), so that it counts as unread.
bool service_created(App& app, types::Message message);
// The service holds this copy of the message (an update on the live connection, an edit's
// answer); an update never adds a message.
void service_copy(App& app, types::Message message);
// The message is gone from the service: deleted by anyone, or answered 404 to a delete.
void service_gone(App& app, std::string_view channel_id, std::string_view message_id);

// A latest page of the channel, newest first as the service pages, asked with `ticket` for
// `asked` messages. `landed` is false when a later page had landed already; `kept_failed` when a
// failed send's copy stayed.
struct LatestLanding {
  bool landed = false;
  bool kept_failed = false;
};
LatestLanding land_latest_page(App& app, std::string_view channel_id, std::vector<types::Message> page,
                               std::uint32_t asked, LoadTicket ticket);
// A page before the oldest stored message; the number of its messages now stored, or none when
// it was dropped (it no longer meets what is stored, and would stand in front of a gap, or the
// channel holds nothing).
std::optional<std::size_t> land_older_page(App& app, std::string_view channel_id, std::vector<types::Message> page,
                                           std::uint32_t asked, LoadTicket ticket);
// A load of the channel failed: nothing is stored, its ticket is done with.
void load_failed(App& app, std::string_view channel_id, LoadTicket ticket);

// ---- The person's own sends. The local copy's id is the send's nonce.

// A send starts; `local` is its copy to show at the end of the channel, none when the own user is
// not known yet.
void send_started(App& app, std::string_view channel_id, std::string_view nonce,
                  std::optional<types::Message> local);
// The service's answer: the message it made of the send.
void send_answered(App& app, std::string_view channel_id, std::string_view nonce, types::Message posted);
// Refused, or never sent: the copy stays, marked failed with why.
void send_failed(App& app, std::string_view channel_id, std::string_view nonce, const Error& why);
// The send went out but its answer was lost (cut, past the time limit, unreadable): the service
// may well have made it. The copy stays sending until its echo or a page settles it.
void send_answer_lost(App& app, std::string_view channel_id, std::string_view nonce);
// No echo came in time for a send whose answer was lost: its copy is marked unconfirmed. False
// when it was settled meanwhile.
bool send_echo_overdue(App& app, std::string_view channel_id, std::string_view nonce);
// Drops a failed copy, which was never the service's.
void drop_unsent(App& app, std::string_view channel_id, std::string_view nonce);

// ---- The person's own edits.

// An edit starts: the stored copy shows the new text, pending, until the service's word.
void edit_started(App& app, std::string_view channel_id, std::string_view message_id, std::string_view text);
// The service's answer: its copy after the edit.
void edit_answered(App& app, types::Message copy);
// Refused: unless a newer edit is still on its way, the copy shows the text marked failed.
void edit_failed(App& app, std::string_view channel_id, std::string_view message_id, const Error& why);
// The edit went out but its answer was lost: unconfirmed until the service's word.
void edit_answer_lost(App& app, std::string_view channel_id, std::string_view message_id);

// ---- The person's own deletes (the person's, the timed auto-delete's, the purge's).

// A delete starts: every copy leaves the channel's list and is kept until its answer. Nothing is
// kept when the list holds none, nor when the message already waits for another delete.
void delete_started(App& app, std::string_view channel_id, std::string_view message_id);
// Refused: the kept copies go back where they stood, unless the message is gone meanwhile or a
// page brought it back.
void delete_refused(App& app, std::string_view message_id);

// With the timed auto-delete on, the own message a send became joins its queue, from now.
void queue_auto_delete(App& app, const types::Message& sent);

}  // namespace kestrel::app
