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

void drop_oldest_past(types::MessageList& list, std::size_t cap) {
  while (list.size() > cap) {
    list.erase(std::min_element(list.begin(), list.end(),
                                [](const types::Message& a, const types::Message& b) { return age_of(a) < age_of(b); }));
  }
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
