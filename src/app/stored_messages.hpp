#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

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

// A channel's stored list is kept oldest first by age (age_of), copies still waiting for the
// service last, so that the oldest leave from the front and a list drawn by time is mostly in
// order as it stands. The writers below keep that order.

// Puts the message at its place by age, after those as old as it; returns it in its place.
types::Message& file_message(types::MessageList& list, types::Message message);
// Puts these messages (an older page, say) at their places by age.
void file_messages(types::MessageList& list, std::vector<types::Message> more);
// Moves `moved`, a message of the list whose id has just changed (a local copy the service
// confirmed), to its place by age.
void refile(types::MessageList& list, const types::Message& moved);
// Drops the oldest messages until at most `cap` are left.
void drop_oldest_past(types::MessageList& list, std::size_t cap);

// Puts a list of messages in order by age, equally old ones keeping their order. Each id is
// read once.
template <class List>
void sort_by_age(List& list) {
  std::vector<std::pair<MessageIdAge, std::size_t>> ages;
  ages.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) ages.emplace_back(age_of(list[i]), i);
  const auto by_age = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (std::is_sorted(ages.begin(), ages.end(), by_age)) return;
  std::stable_sort(ages.begin(), ages.end(), by_age);
  List sorted;
  for (const auto& [age, i] : ages) sorted.push_back(std::move(list[i]));
  list = std::move(sorted);
}

}  // namespace kestrel::app
