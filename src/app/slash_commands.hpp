#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrel::app {

// The slash commands, in popup order; `slash_record` gives each its record.
enum class SlashId {
  Clear,
  Shrug,
  Me,
  TableFlip,
  Unflip,
  PgpInit,
  PgpStop,
  PgpShare,
  Join,
  Group,
  Invite,
  Call,
  Help,
};

// One slash command: what completion matches, the popup shows and the composer runs.
struct SlashCommand {
  SlashId id;
  std::string_view name;
  std::string_view description;
  friend bool operator==(const SlashCommand&, const SlashCommand&) = default;
};

// The record of each id, or none for a number that is no id. The switch names every id, and its
// warning for an id without a case is an error here whatever the build's flags: an id added
// anywhere without its record does not compile.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
constexpr std::optional<SlashCommand> slash_record(SlashId id) {
  // The texts are the program's own and are shown as they stand.
  switch (id) {
    case SlashId::Clear: return SlashCommand{id, "clear", "delete all your messages in this channel"};
    case SlashId::Shrug: return SlashCommand{id, "shrug", "appends ¯\\_(ツ)_/¯"};
    case SlashId::Me: return SlashCommand{id, "me", "italicize the message"};
    case SlashId::TableFlip: return SlashCommand{id, "tableflip", "appends (╯°□°)╯︵ ┻━┻"};
    case SlashId::Unflip: return SlashCommand{id, "unflip", "appends ┬─┬ ノ( ゜-゜ノ)"};
    case SlashId::PgpInit:
      return SlashCommand{id, "pgp-init", "start E2EE here — share pubkey + enable encryption"};
    case SlashId::PgpStop: return SlashCommand{id, "pgp-stop", "stop E2EE here (outgoing plaintext resumes)"};
    case SlashId::PgpShare: return SlashCommand{id, "pgp-share", "post your pubkey block to this channel"};
    case SlashId::Join: return SlashCommand{id, "join", "join a server by invite"};
    case SlashId::Group: return SlashCommand{id, "group", "create a group DM"};
    case SlashId::Invite: return SlashCommand{id, "invite", "invite users to current group"};
    case SlashId::Call: return SlashCommand{id, "call", "start a voice call in this DM / group"};
    case SlashId::Help: return SlashCommand{id, "help", "show keybindings"};
  }
  return std::nullopt;
}
#pragma GCC diagnostic pop

// How many ids there are: the ids count from 0 with no gaps, so the first number with no record
// is their count.
constexpr std::size_t slash_id_count() {
  std::size_t count = 0;
  while (slash_record(static_cast<SlashId>(count))) ++count;
  return count;
}

// No number past the count has a record either: an id given a number of its own past a gap would
// have no entry in the table below.
constexpr bool slash_ids_leave_no_gap() {
  for (std::size_t n = slash_id_count(); n < 256; ++n)
    if (slash_record(static_cast<SlashId>(n))) return false;
  return true;
}
static_assert(slash_ids_leave_no_gap(), "ids count from 0 with no gaps");

// The commands in popup order (the ids' order): entry i is the command with id i, so a lookup by
// id is an index.
inline constexpr auto slash_commands = [] {
  std::array<SlashCommand, slash_id_count()> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = *slash_record(static_cast<SlashId>(i));
  return table;
}();

constexpr const SlashCommand& slash_command(SlashId id) { return slash_commands[static_cast<std::size_t>(id)]; }

// The command named `name` exactly (names are case-sensitive), or null.
constexpr const SlashCommand* find_slash_command(std::string_view name) {
  for (const SlashCommand& command : slash_commands)
    if (command.name == name) return &command;
  return nullptr;
}

}  // namespace kestrel::app
