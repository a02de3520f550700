/*
 * Gives the current channel's messages in the order they are shown and finds the selected one
 * among them. The sorted vectors hold pointers into the stored list, so they are only good until
 * that list changes.
 */
#include <algorithm>

#include "app/app.hpp"
#include "app/display_order.hpp"
#include "app/stored_messages.hpp"

namespace kestrel::app {

const types::MessageList* App::current_messages() const {
  const types::Channel* channel = current_channel();
  if (channel == nullptr) return nullptr;
  const auto found = messages_by_channel.find(channel->id);
  return found == messages_by_channel.end() ? nullptr : &found->second;
}

std::vector<const types::Message*> in_display_order(const types::MessageList& messages) {
  std::vector<const types::Message*> out;
  out.reserve(messages.size());
  for (const types::Message& message : messages) out.push_back(&message);
  // RFC 3339 texts of the service sort by time as plain text; they are not parsed.
  const auto earlier = [](const types::Message* a, const types::Message* b) {
    // Sent messages order by timestamp. Any unsent one goes after every sent one, and two unsent
    // compare equal, so the stable sort keeps them in stored order.
    const bool a_unsent = a->is_unsent(), b_unsent = b->is_unsent();
    if (a_unsent != b_unsent) return b_unsent;
    return !a_unsent && a->timestamp < b->timestamp;
  };
  // Stored by id, which the service hands out in time order, the list mostly is in order.
  if (!std::is_sorted(out.begin(), out.end(), earlier)) std::stable_sort(out.begin(), out.end(), earlier);
  return out;
}

std::vector<const types::Message*> App::current_messages_sorted() const {
  const types::MessageList* messages = current_messages();
  if (messages == nullptr) return {};
  return in_display_order(*messages);
}

std::optional<std::size_t> App::selected_message_index() const {
  if (!selected_message) return std::nullopt;
  // Sorts the whole list for one lookup; the overload below lets a caller that already sorted
  // reuse its vector.
  return selected_message_index(current_messages_sorted());
}

std::optional<std::size_t> App::selected_message_index(const std::vector<const types::Message*>& sorted) const {
  if (!selected_message) return std::nullopt;
  const auto found = std::find_if(sorted.begin(), sorted.end(),
                                  [&](const types::Message* m) { return m->id == *selected_message; });
  // None when the selected id is not in the current channel's list.
  if (found == sorted.end()) return std::nullopt;
  return static_cast<std::size_t>(found - sorted.begin());
}

const types::Message* App::selected_message_record() const {
  if (!selected_message) return nullptr;
  const types::MessageList* messages = current_messages();
  if (messages == nullptr) return nullptr;
  // Found in the stored list by id, without sorting.
  return find_message(*messages, *selected_message);
}

}  // namespace kestrel::app
