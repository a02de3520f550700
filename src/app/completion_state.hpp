#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/form_state.hpp"
#include "app/slash_commands.hpp"
#include "app/text_maps.hpp"
#include "types/user.hpp"

namespace kestrel::app {

// One finder result.
struct FinderItem {
  std::string label;
  std::string guild_id;  // "__dms__" for the direct-message list
  std::optional<std::string> channel_id;  // none for a server or the direct-message list
  std::int32_t score = 0;
  bool is_channel = false;
  friend bool operator==(const FinderItem&, const FinderItem&) = default;
};

// The finder popup.
struct FinderState {
  std::string query;
  std::vector<FinderItem> items;  // best first, at most 50
  std::size_t selected = 0;
};

// The slash-command popup above the composer.
struct SlashPopup {
  std::vector<SlashCommand> items;  // at most 8, in table order
  std::size_t selected = 0;
};

// The mention popup above the composer.
struct Mention {
  std::string query;  // the text after the at sign, as typed
  std::vector<types::User> users;  // at most 8
  std::size_t at = 0;  // byte offset of the at sign in the composer
  std::size_t selected = 0;
};

// User ids in the order they were picked, each once. A group's recipients go out in this order;
// a picker holds a handful, so looking one up walks the list.
class PickedIds {
 public:
  bool contains(std::string_view id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }
  // False when the id was picked already.
  bool insert(std::string id) {
    if (contains(id)) return false;
    ids_.push_back(std::move(id));
    return true;
  }
  // False when the id was not picked.
  bool erase(std::string_view id) { return std::erase(ids_, id) > 0; }
  std::size_t size() const { return ids_.size(); }
  bool empty() const { return ids_.empty(); }
  auto begin() const { return ids_.begin(); }
  auto end() const { return ids_.end(); }

 private:
  std::vector<std::string> ids_;
};

// The user picker: create a group, or add users to one.
struct UserPicker {
  std::string query;
  std::optional<std::string> target_group;  // none: create a new group
  FormState form;                           // busy while the group request is in flight
  PickedIds picked;
  std::size_t selected = 0;  // index into App::picker_results
};

}  // namespace kestrel::app
