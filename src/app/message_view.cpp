#include <algorithm>

#include "app/app.hpp"

namespace kestrel::app {

const std::vector<types::Message>* App::current_messages() const {
  const types::Channel* channel = current_channel();
  if (channel == nullptr) return nullptr;
  const auto found = messages_by_channel.find(channel->id);
  return found == messages_by_channel.end() ? nullptr : &found->second;
}

std::vector<const types::Message*> App::current_messages_sorted() const {
  std::vector<const types::Message*> out;
  const std::vector<types::Message>* messages = current_messages();
  if (messages == nullptr) return out;
  out.reserve(messages->size());
  for (const types::Message& message : *messages) out.push_back(&message);
  // RFC 3339 texts of the service sort by time as plain text; they are not parsed.
  std::stable_sort(out.begin(), out.end(), [](const types::Message* a, const types::Message* b) {
    return a->timestamp < b->timestamp;
  });
  return out;
}

}  // namespace kestrel::app
