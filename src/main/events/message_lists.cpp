/*
 * Linear lookups in a channel's stored messages, the failure notice text and the guild sort,
 * shared by several event handlers. Each lookup hands back a pointer into the stored list or map,
 * or null when nothing matches, so callers must check before use.
 */
#include <algorithm>
#include <cstddef>
#include <numeric>

#include "main/events/apply_steps.hpp"
#include "platform/text/case.hpp"

namespace kestrel::main {

std::string failure_notice(std::string_view what, const Error& error) {
  std::string notice(what);
  notice += ": ";
  notice += error.outer();
  return notice;
}

types::Message* find_message(types::MessageList& list, std::string_view id) {
  const auto found = std::find_if(list.begin(), list.end(), [&](const types::Message& m) { return m.id == id; });
  return found == list.end() ? nullptr : &*found;
}

// The copy of an own send carries its nonce as id until the service's message replaces it, so a
// confirmed message with the same id is never matched here.
types::Message* find_unsent_copy(types::MessageList& list, std::string_view nonce) {
  const auto found = std::find_if(list.begin(), list.end(),
                                  [&](const types::Message& m) { return m.id == nonce && m.is_unsent(); });
  return found == list.end() ? nullptr : &*found;
}

// The selection is moved before the copy is overwritten, because the comparison needs the copy's
// old id.
void confirm_unsent_copy(app::App& app, types::Message& local, types::Message message) {
  if (app.selected_message == local.id) app.selected_message = message.id;
  local = std::move(message);
}

// Uses find, not operator[], so asking about a channel never adds an empty list for it.
types::MessageList* stored_messages(app::App& app, std::string_view channel_id) {
  const auto found = app.messages_by_channel.find(channel_id);
  return found == app.messages_by_channel.end() ? nullptr : &found->second;
}

// For example "beta", "Alpha" give keys "beta", "alpha" and order 1, 0; names equal once
// lower-cased keep their incoming order.
void sort_guilds(std::vector<types::Guild>& guilds) {
  // Lower-case each name once, not once per comparison.
  std::vector<std::string> keys;
  keys.reserve(guilds.size());
  for (const types::Guild& guild : guilds) keys.push_back(text::to_lower(guild.name));
  std::vector<std::size_t> order(guilds.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // std::string compares through char_traits<char>, which orders bytes as unsigned, like memcmp.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<types::Guild> sorted;
  sorted.reserve(guilds.size());
  // Each guild is moved out once, by index, and the vector is swapped for the sorted one as a
  // whole.
  for (std::size_t i : order) sorted.push_back(std::move(guilds[i]));
  guilds = std::move(sorted);
}

}  // namespace kestrel::main
