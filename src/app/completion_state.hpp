#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// The user picker: create a group, or add users to one.
struct UserPicker {
  std::string query;
  std::optional<std::string> target_group;  // none: create a new group
  std::optional<std::string> error;
  TextSet picked;  // user ids
  std::size_t selected = 0;  // index into App::picker_results
  bool submitting = false;
};

}  // namespace kestrel::app
