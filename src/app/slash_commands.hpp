#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kestrel::app {

// The slash commands, in popup order; `slash_commands` holds one record for each.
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

// The commands in popup order. The texts are the program's own and are shown as they stand.
inline constexpr std::array<SlashCommand, 13> slash_commands{{
    {SlashId::Clear, "clear", "delete all your messages in this channel"},
    {SlashId::Shrug, "shrug", "appends ¯\\_(ツ)_/¯"},
    {SlashId::Me, "me", "italicize the message"},
    {SlashId::TableFlip, "tableflip", "appends (╯°□°)╯︵ ┻━┻"},
    {SlashId::Unflip, "unflip", "appends ┬─┬ ノ( ゜-゜ノ)"},
    {SlashId::PgpInit, "pgp-init", "start E2EE here — share pubkey + enable encryption"},
    {SlashId::PgpStop, "pgp-stop", "stop E2EE here (outgoing plaintext resumes)"},
    {SlashId::PgpShare, "pgp-share", "post your pubkey block to this channel"},
    {SlashId::Join, "join", "join a server by invite"},
    {SlashId::Group, "group", "create a group DM"},
    {SlashId::Invite, "invite", "invite users to current group"},
    {SlashId::Call, "call", "start a voice call in this DM / group"},
    {SlashId::Help, "help", "show keybindings"},
}};

// Entry i is the command with id i, so every id has exactly one record and a lookup by id is
// an index.
constexpr bool slash_table_follows_ids() {
  for (std::size_t i = 0; i < slash_commands.size(); ++i)
    if (slash_commands[i].id != static_cast<SlashId>(i)) return false;
  return true;
}
static_assert(slash_table_follows_ids());
static_assert(slash_commands.back().id == SlashId::Help, "a new id needs its record");

constexpr const SlashCommand& slash_command(SlashId id) { return slash_commands[static_cast<std::size_t>(id)]; }

// The command named `name` exactly (names are case-sensitive), or null.
constexpr const SlashCommand* find_slash_command(std::string_view name) {
  for (const SlashCommand& command : slash_commands)
    if (command.name == name) return &command;
  return nullptr;
}

}  // namespace kestrel::app
