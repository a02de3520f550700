/*
 * Moves a message's copies between a channel's list and `App.deleting` while its delete waits for
 * an answer. take_for_delete takes every copy out and notes where it stood. put_back_deleted
 * returns the copies after a refusal, and forget_deleted ends the wait after success. Both of
 * these erase the `App.deleting` entry, so only the first of them called for an id finds the kept
 * copies.
 */
#include "app/message_removal.hpp"

#include <algorithm>
#include <iterator>
#include <string>

#include "app/stored_messages.hpp"

namespace kestrel::app {

void take_for_delete(App& app, std::string_view channel_id, std::string_view message_id) {
  const auto list = app.messages_by_channel.find(channel_id);
  if (list == app.messages_by_channel.end()) return;
  types::MessageList& messages = list->second;
  const auto is_it = [&](const types::Message& m) { return m.id == message_id; };
  const auto first = std::find_if(messages.begin(), messages.end(), is_it);
  if (first == messages.end()) return;

  DeletingMessage kept;
  kept.channel_id = std::string(channel_id);
  // The first copy's index and the id of the message after the last copy let put_back_deleted find
  // the spot again: for [a, x, b, x, c] and id x, index is 1 and next_id is c, leaving [a, b, c].
  kept.index = static_cast<std::size_t>(first - messages.begin());
  // base() of the reverse hit points one past the last copy; at the list's end there is no next
  // message and next_id stays empty.
  const auto last = std::find_if(messages.rbegin(), messages.rend(), is_it).base();
  if (last != messages.end()) kept.next_id = last->id;
  for (auto it = first; it != messages.end(); ++it) {
    if (is_it(*it)) kept.copies.push_back(*it);
  }
  std::erase_if(messages, is_it);
  // try_emplace leaves an entry already waiting untouched and discards this one, yet the copies
  // have still left the list.
  app.deleting.try_emplace(std::string(message_id), std::move(kept));
}

void put_back_deleted(App& app, std::string_view message_id) {
  const auto entry = app.deleting.find(message_id);
  if (entry == app.deleting.end()) return;
  // The entry is erased before the checks below, so each early return drops the kept copies for
  // good.
  DeletingMessage kept = std::move(entry->second);
  app.deleting.erase(entry);

  const auto list = app.messages_by_channel.find(kept.channel_id);
  if (list == app.messages_by_channel.end()) return;
  types::MessageList& messages = list->second;
  const auto has_id = [](std::string_view id) { return [id](const types::Message& m) { return m.id == id; }; };
  if (std::any_of(messages.begin(), messages.end(), has_id(message_id))) return;

  // The old index, clamped to the shorter list, is the fallback; the next message's place wins
  // while it is still listed, so [a, b, c] becomes [a, b, x, x, c] with the copies side by side.
  auto at = messages.begin() + static_cast<std::ptrdiff_t>(std::min(kept.index, messages.size()));
  if (kept.next_id) {
    if (auto next = std::find_if(messages.begin(), messages.end(), has_id(*kept.next_id)); next != messages.end())
      at = next;
  }
  messages.insert(at, std::make_move_iterator(kept.copies.begin()), std::make_move_iterator(kept.copies.end()));
}

void forget_deleted(App& app, std::string_view channel_id, std::string_view message_id) {
  app.loads.record_delete(channel_id, message_id);
  if (auto entry = app.deleting.find(message_id); entry != app.deleting.end()) app.deleting.erase(entry);
  if (auto failed = app.failed_auto_deletes.find(message_id); failed != app.failed_auto_deletes.end())
    app.failed_auto_deletes.erase(failed);
  if (auto* list = stored_messages(app, channel_id)) erase_message(*list, message_id);
}

}  // namespace kestrel::app
