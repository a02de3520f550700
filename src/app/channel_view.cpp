#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "app/app.hpp"
#include "app/channel_kind.hpp"
#include "app/message_id_order.hpp"
#include "types/channel_types.hpp"

namespace kestrel::app {
namespace {

using types::Channel;
using ChannelRefs = std::vector<const Channel*>;

bool is_category(const Channel& channel) { return types::is_category(channel.type); }

std::int32_t position_of(const Channel& channel) { return channel.position.value_or(0); }

void sort_by_position(ChannelRefs& channels) {
  std::stable_sort(channels.begin(), channels.end(), [](const Channel* a, const Channel* b) {
    return position_of(*a) < position_of(*b);
  });
}

void sort_by_rank_then_position(ChannelRefs& channels) {
  std::stable_sort(channels.begin(), channels.end(), [](const Channel* a, const Channel* b) {
    const int rank_a = channel_type_rank(a->type);
    const int rank_b = channel_type_rank(b->type);
    if (rank_a != rank_b) return rank_a < rank_b;
    return position_of(*a) < position_of(*b);
  });
}

// One server's list in sidebar order: the uncategorised channels, then each category followed
// by its children. A thread (or any channel whose parent is another non-category channel of
// the list) follows its parent; one whose parent cannot be reached that way (a hidden parent,
// a cycle) goes at the end. A channel whose parent is missing from the list is left out.
class ServerChannelOrder {
 public:
  explicit ServerChannelOrder(const std::vector<Channel>& list)
      : base_(list.data()), emitted_(list.size(), false) {
    ids_.reserve(list.size());
    for (const Channel& channel : list) ids_.insert(channel.id);
    for (const Channel& channel : list) {
      if (is_category(channel)) {
        categories_.push_back(&channel);
      } else if (!channel.parent_id) {
        top_.push_back(&channel);
      } else if (ids_.contains(*channel.parent_id)) {
        children_[*channel.parent_id].push_back(&channel);
      }
    }
    sort_by_position(categories_);
    sort_by_rank_then_position(top_);
    for (auto& [parent, kids] : children_) sort_by_rank_then_position(kids);
  }

  ChannelRefs take() && {
    for (const Channel* channel : top_) emit_with_descendants(channel);
    for (const Channel* category : categories_) {
      if (!mark_emitted(category)) continue;
      out_.push_back(category);
      for (const Channel* child : children_of(*category)) emit_with_descendants(child);
    }
    emit_unreached();
    return std::move(out_);
  }

 private:
  std::size_t index_of(const Channel* channel) const { return static_cast<std::size_t>(channel - base_); }

  // False when the channel was already placed.
  bool mark_emitted(const Channel* channel) {
    if (emitted_[index_of(channel)]) return false;
    emitted_[index_of(channel)] = true;
    return true;
  }

  const ChannelRefs& children_of(const Channel& parent) const {
    static const ChannelRefs none;
    const auto found = children_.find(parent.id);
    return found == children_.end() ? none : found->second;
  }

  // Iterative, so a long chain of nested threads cannot exhaust the stack.
  void emit_with_descendants(const Channel* root) {
    ChannelRefs stack{root};
    while (!stack.empty()) {
      const Channel* channel = stack.back();
      stack.pop_back();
      if (!mark_emitted(channel)) continue;
      out_.push_back(channel);
      const ChannelRefs& kids = children_of(*channel);
      stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
  }

  void emit_unreached() {
    ChannelRefs rest;
    for (const auto& [parent, kids] : children_) {
      for (const Channel* kid : kids) {
        if (!emitted_[index_of(kid)]) rest.push_back(kid);
      }
    }
    // The map of children has no order: restore the stored order before sorting.
    std::sort(rest.begin(), rest.end());
    sort_by_rank_then_position(rest);
    for (const Channel* channel : rest) emit_with_descendants(channel);
  }

  std::unordered_set<std::string_view> ids_;
  ChannelRefs categories_;
  ChannelRefs top_;
  std::unordered_map<std::string_view, ChannelRefs> children_;
  const Channel* base_;
  std::vector<bool> emitted_;  // by place in the stored list
  ChannelRefs out_;
};

// What a server's order reads of a channel.
struct ChannelShape {
  std::string id;
  std::uint8_t type = 0;
  std::optional<std::string> parent_id;
  std::optional<std::int32_t> position;

  bool matches(const Channel& channel) const {
    return id == channel.id && type == channel.type && parent_id == channel.parent_id && position == channel.position;
  }
};

// The last server list ordered on this thread, as the shapes of its channels and the order as
// places in the list. Drawing asks for the order many times a frame and each live message once,
// and ordering a server of hundreds of channels each time took a flood of messages most of its
// time. The order follows from the shapes alone, so a list of the same shapes reuses it, and as
// places it only ever points into the list it is asked for.
struct ServerOrderMemo {
  std::vector<ChannelShape> shapes;
  std::vector<std::size_t> places;

  bool holds(const std::vector<Channel>& list) const {
    return std::equal(shapes.begin(), shapes.end(), list.begin(), list.end(),
                      [](const ChannelShape& shape, const Channel& channel) { return shape.matches(channel); });
  }
};

ChannelRefs server_order(const std::vector<Channel>& list) {
  thread_local ServerOrderMemo memo;
  if (!memo.holds(list)) {
    ChannelRefs order = ServerChannelOrder(list).take();
    memo.shapes.clear();
    for (const Channel& channel : list)
      memo.shapes.push_back({channel.id, channel.type, channel.parent_id, channel.position});
    memo.places.clear();
    for (const Channel* channel : order) memo.places.push_back(static_cast<std::size_t>(channel - list.data()));
    return order;
  }
  ChannelRefs out;
  out.reserve(memo.places.size());
  for (std::size_t place : memo.places) out.push_back(&list[place]);
  return out;
}

// Whether the channel's last message is the local copy of a send the service has not confirmed.
bool last_message_unsent(const Channel& channel, const TextMap<types::MessageList>& messages) {
  if (!channel.last_message_id) return false;
  const auto list = messages.find(channel.id);
  if (list == messages.end()) return false;
  // The copy was appended when it was sent, so it is normally the last one.
  const auto found = std::find_if(list->second.rbegin(), list->second.rend(),
                                  [&](const types::Message& m) { return m.id == *channel.last_message_id; });
  return found != list->second.rend() && found->is_unsent();
}

// Newest first; equally new direct messages keep their stored order.
ChannelRefs dm_order(const std::vector<Channel>& dms, const TextMap<types::MessageList>& messages) {
  std::vector<std::pair<MessageIdAge, const Channel*>> aged;
  aged.reserve(dms.size());
  for (const Channel& channel : dms)
    aged.emplace_back(MessageIdAge(channel.last_message_id, last_message_unsent(channel, messages)), &channel);
  std::stable_sort(aged.begin(), aged.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  ChannelRefs out;
  out.reserve(aged.size());
  for (const auto& [age, channel] : aged) out.push_back(channel);
  return out;
}

}  // namespace

std::vector<const Channel*> App::visible_channels() const {
  if (selected_guild == 0) return dm_order(dm_channels, messages_by_channel);
  if (selected_guild > guilds.size()) return {};
  const auto list = channels_by_guild.find(guilds[selected_guild - 1].id);
  if (list == channels_by_guild.end()) return {};
  return server_order(list->second);
}

const Channel* App::current_channel() const {
  const ChannelRefs channels = visible_channels();
  return selected_channel < channels.size() ? channels[selected_channel] : nullptr;
}

std::string App::current_guild_id() const {
  if (selected_guild == 0) return std::string(dms_key);
  if (selected_guild > guilds.size()) return {};
  return guilds[selected_guild - 1].id;
}

const Channel* App::reselect_channel(std::string_view channel_id) {
  const ChannelRefs channels = visible_channels();
  const auto found = std::find_if(channels.begin(), channels.end(),
                                  [&](const Channel* channel) { return channel->id == channel_id; });
  if (found == channels.end()) return nullptr;
  selected_channel = static_cast<std::size_t>(found - channels.begin());
  return *found;
}

}  // namespace kestrel::app
