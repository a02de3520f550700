#pragma once

#include <cstddef>
#include <string_view>

#include "app/app.hpp"
#include "app/message_id_order.hpp"
#include "types/message.hpp"

// The lookups of an account's stored message lists that keys, arms and events share.
namespace kestrel::app {

// The first message of the list with this id; null when none has it.
types::Message* find_message(types::MessageList& list, std::string_view id);
const types::Message* find_message(const types::MessageList& list, std::string_view id);
// Removes every message of the list with this id (a page and a live event can both hold one).
void erase_message(types::MessageList& list, std::string_view id);
// The local copy of an own send that this nonce names, while it still waits for the service
// (pending or failed); null otherwise. A confirmed message whose id merely equals the nonce is
// never taken for it, so nobody can replace a stored message by naming its id as their nonce.
types::Message* find_unsent_copy(types::MessageList& list, std::string_view nonce);
// The channel's stored list; null when it has none.
types::MessageList* stored_messages(App& app, std::string_view channel_id);
// How new a stored message is: by id, a copy still waiting for the service newest of all.
MessageIdAge age_of(const types::Message& message);
// Drops the oldest messages by id until at most `cap` are left, the first of equally old ones
// first. The list is not in age order (pages come newest first, older pages go in front, live
// messages at the back), so its front is not its oldest.
void drop_oldest_past(types::MessageList& list, std::size_t cap);

}  // namespace kestrel::app
