/*
 * Keeps, per channel, the loads of its messages still on their way and the edits and arrivals seen
 * since, so a page that lands late can be corrected. One clock numbers every ask, change and
 * landing, so an entry stamped above a ticket came after that load was asked. A channel's entry is
 * made by an ask and erased in done_with once its last ticket is done with; record_edit and
 * record_arrival do nothing for a channel with no entry. land_latest, land_older and forget take
 * tickets off through done_with, and bring_up_to_date reads the edits before a page lands.
 */
#include "app/loads_in_flight.hpp"

#include <algorithm>

#include "app/message_id_order.hpp"
#include "app/stored_messages.hpp"

namespace kestrel::app {

bool edited_later(const types::Message& a, const types::Message& b) {
  // RFC 3339 texts of the service sort by time as plain text; an absent one is the earliest.
  return a.edited_timestamp > b.edited_timestamp;
}

LoadTicket LoadsInFlight::ask_latest(std::string_view channel_id) {
  // Pre-increment: the first ticket is 1, so 0 stays free for a load never numbered.
  const LoadTicket ticket = ++clock_;
  // operator[] makes the channel's entry if absent; from now on its edits and arrivals are
  // remembered.
  channels_[std::string(channel_id)].asked.push_back({ticket, true, {}});
  return ticket;
}

LoadTicket LoadsInFlight::ask_older(std::string_view channel_id, std::string_view before_id) {
  const LoadTicket ticket = ++clock_;
  // The older page keeps `before_id`, which land_older checks is still stored when the page lands.
  channels_[std::string(channel_id)].asked.push_back({ticket, false, std::string(before_id)});
  return ticket;
}

// Null when no load of the channel is on its way, which is how changes to idle channels are
// skipped.
LoadsInFlight::Channel* LoadsInFlight::listening(std::string_view channel_id) {
  const auto found = channels_.find(channel_id);
  return found == channels_.end() ? nullptr : &found->second;
}

namespace {

// Past `cap` entries, drops the one of the oldest message id: a latest page holds the newest.
template <class Map>
void keep_newest_ids(Map& map, std::size_t cap) {
  // Called after each single insertion, so dropping one entry brings the size back to the cap; the
  // dropped one may be the entry just added if its id is the oldest.
  if (map.size() <= cap) return;
  auto oldest = map.begin();
  for (auto it = map.begin(); it != map.end(); ++it) {
    // Ids compare as decimal numbers; none is treated as unsent here.
    if (MessageIdAge(it->first, false) < MessageIdAge(oldest->first, false)) oldest = it;
  }
  map.erase(oldest);
}

}  // namespace

void LoadsInFlight::record_edit(const types::Message& message) {
  Channel* channel = listening(message.channel_id);
  if (!channel) return;
  const auto held = channel->edited.find(message.id);
  // First copy of this id: stamped with the next clock value.
  if (held == channel->edited.end()) {
    channel->edited.emplace(message.id, Edit{++clock_, message});
    keep_newest_ids(channel->edited, kept_per_channel);
  } else if (!edited_later(held->second.copy, message)) {
    held->second = Edit{++clock_, message};
  }
}

void LoadsInFlight::record_arrival(std::string_view channel_id, std::string_view message_id, bool by_page) {
  Channel* channel = listening(channel_id);
  if (!channel) return;
  // A repeat arrival moves its time forward and overwrites `by_page`.
  channel->arrived.insert_or_assign(std::string(message_id), Channel::Arrival{++clock_, by_page});
  keep_newest_ids(channel->arrived, kept_per_channel);
}

bool LoadsInFlight::arrived_since(std::string_view channel_id, LoadTicket ticket, std::string_view message_id) const {
  const auto found = channels_.find(channel_id);
  if (found == channels_.end()) return false;
  const auto arrived = found->second.arrived.find(message_id);
  // Clock values are never reused, so `at` can't equal the ticket: greater means stored after the
  // ask.
  return arrived != found->second.arrived.end() && arrived->second.at > ticket;
}

bool LoadsInFlight::page_since_went_further(std::string_view channel_id, LoadTicket ticket,
                                            const MessageIdAge& newest) const {
  const auto found = channels_.find(channel_id);
  if (found == channels_.end()) return false;
  return std::any_of(found->second.arrived.begin(), found->second.arrived.end(), [&](const auto& entry) {
    // Only arrivals brought by latest pages, stored after the ask, with an id newer than `newest`.
    return entry.second.by_page && entry.second.at > ticket && newest < MessageIdAge(entry.first, false);
  });
}

std::optional<LoadsInFlight::Asked> LoadsInFlight::done_with(std::string_view channel_id, LoadTicket ticket) {
  const auto found = channels_.find(channel_id);
  if (found == channels_.end()) return std::nullopt;
  Channel& channel = found->second;
  const auto asked =
      std::find_if(channel.asked.begin(), channel.asked.end(), [&](const Asked& a) { return a.ticket == ticket; });
  if (asked == channel.asked.end()) return std::nullopt;
  // Moved out before the erase invalidates the iterator.
  Asked out = std::move(*asked);
  channel.asked.erase(asked);
  // Last ticket: the whole entry goes, `newest_landed` with it, so a later ask starts from nothing
  // landed.
  if (channel.asked.empty()) {
    channels_.erase(found);
    return out;
  }
  // A change that came before every load still on its way is in all their pages already.
  LoadTicket first = channel.asked.front().ticket;
  // Example: tickets 7 and 9 remain; an edit stamped 5 is dropped, one stamped 8 stays for ticket
  // 7.
  for (const Asked& a : channel.asked) first = std::min(first, a.ticket);
  std::erase_if(channel.arrived, [&](const auto& entry) { return entry.second.at < first; });
  std::erase_if(channel.edited, [&](const auto& entry) { return entry.second.at < first; });
  return out;
}

bool LoadsInFlight::land_latest(std::string_view channel_id, LoadTicket ticket) {
  // An unnumbered page is applied as newest and has no ticket to take off.
  if (ticket == 0) return true;
  Channel* channel = listening(channel_id);
  if (!channel) return true;
  // Example: ticket 9 landed before; ticket 7 now gives false, and is still taken off below.
  const bool newest = ticket > channel->newest_landed;
  if (newest) channel->newest_landed = ticket;
  done_with(channel_id, ticket);
  return newest;
}

bool LoadsInFlight::newer_than_landed(std::string_view channel_id, LoadTicket ticket) const {
  if (ticket == 0) return true;
  const auto found = channels_.find(channel_id);
  return found == channels_.end() || ticket > found->second.newest_landed;
}

bool LoadsInFlight::land_older(std::string_view channel_id, LoadTicket ticket, const types::MessageList* stored) {
  if (ticket == 0) return true;
  Channel* channel = listening(channel_id);
  if (!channel) return true;
  const std::optional<Asked> asked = done_with(channel_id, ticket);
  // A ticket not on the list (already done with) lands without the check.
  if (!asked) return true;
  // With no stored list the page has nothing to stand in front of, so it is refused.
  return stored && find_message(*stored, asked->before_id) != nullptr;
}

void LoadsInFlight::forget(std::string_view channel_id, LoadTicket ticket) { done_with(channel_id, ticket); }

bool LoadsInFlight::latest_on_its_way(std::string_view channel_id) const {
  const auto found = channels_.find(channel_id);
  return found != channels_.end() &&
         std::any_of(found->second.asked.begin(), found->second.asked.end(), [](const Asked& a) { return a.latest; });
}

void LoadsInFlight::bring_up_to_date(std::string_view channel_id, LoadTicket ticket,
                                     std::vector<types::Message>& page) const {
  const auto found = channels_.find(channel_id);
  if (found == channels_.end()) return;
  const Channel& channel = found->second;
  if (channel.edited.empty()) return;
  for (types::Message& message : page) {
    const auto edit = channel.edited.find(message.id);
    // An edit stamped before the ask is in the page already.
    if (edit == channel.edited.end() || edit->second.at < ticket) continue;
    // The page's copy stays only when it was edited later than the remembered one.
    if (!edited_later(message, edit->second.copy)) message = edit->second.copy;
  }
}

}  // namespace kestrel::app
