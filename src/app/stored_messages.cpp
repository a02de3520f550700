/*
 * Finds, inserts and removes messages in a channel's stored list while keeping the list ordered by
 * age_of. A single insert tries the back first and a batch tries the front first, and both fall
 * back to a binary search for the place. refile takes out a message whose id has changed and files
 * it again.
 */
#include "app/stored_messages.hpp"

#include <algorithm>
#include <utility>

namespace kestrel::app {

const types::Message* find_message(const types::MessageList& list, std::string_view id) {
  const auto found = std::find_if(list.begin(), list.end(), [&](const types::Message& m) { return m.id == id; });
  return found == list.end() ? nullptr : &*found;
}

types::Message* find_message(types::MessageList& list, std::string_view id) {
  return const_cast<types::Message*>(find_message(std::as_const(list), id));
}

void erase_message(types::MessageList& list, std::string_view id) {
  std::erase_if(list, [&](const types::Message& m) { return m.id == id; });
}

MessageIdAge age_of(const types::Message& message) { return MessageIdAge(message.id, message.is_unsent()); }

types::Message& file_message(types::MessageList& list, types::Message message) {
  const MessageIdAge age = age_of(message);
  // Mostly the newest, which goes at the back.
  if (list.empty() || !(age < age_of(list.back()))) return list.emplace_back(std::move(message));
  // upper_bound finds the first stored message strictly newer than the new one, so equally old
  // messages stay before it.
  const auto at = std::upper_bound(list.begin(), list.end(), age,
                                   [](const MessageIdAge& a, const types::Message& m) { return a < age_of(m); });
  return *list.insert(at, std::move(message));
}

void file_messages(types::MessageList& list, std::vector<types::Message> more) {
  sort_by_age(more);
  // Mostly all older than what is stored, which go in front.
  if (!more.empty() && (list.empty() || !(age_of(list.front()) < age_of(more.back())))) {
    list.insert(list.begin(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return;
  }
  for (types::Message& message : more) file_message(list, std::move(message));
}

void refile(types::MessageList& list, const types::Message& moved) {
  // A confirmed copy was among the unsent ones, at the back.
  for (auto it = list.end(); it != list.begin();) {
    if (&*--it != &moved) continue;
    types::Message message = std::move(*it);
    list.erase(it);
    file_message(list, std::move(message));
    return;
  }
}

void drop_oldest_past(types::MessageList& list, std::size_t cap) {
  while (list.size() > cap) list.pop_front();
}

types::Message* find_unsent_copy(types::MessageList& list, std::string_view nonce) {
  const auto found = std::find_if(list.begin(), list.end(),
                                  [&](const types::Message& m) { return m.id == nonce && m.is_unsent(); });
  return found == list.end() ? nullptr : &*found;
}

types::MessageList* stored_messages(App& app, std::string_view channel_id) {
  const auto found = app.messages_by_channel.find(channel_id);
  return found == app.messages_by_channel.end() ? nullptr : &found->second;
}

}  // namespace kestrel::app
