#pragma once

#include <array>
#include <string_view>

namespace kestrel::app {

// One entry of the slash-command popup.
struct SlashCommand {
  std::string_view name;
  std::string_view description;
  friend bool operator==(const SlashCommand&, const SlashCommand&) = default;
};

// The commands in popup order. The texts are the program's own and are shown as they stand.
inline constexpr std::array<SlashCommand, 13> slash_commands{{
    {"clear", "delete all your messages in this channel"},
    {"shrug", "appends ¯\\_(ツ)_/¯"},
    {"me", "italicize the message"},
    {"tableflip", "appends (╯°□°)╯︵ ┻━┻"},
    {"unflip", "appends ┬─┬ ノ( ゜-゜ノ)"},
    {"pgp-init", "start E2EE here — share pubkey + enable encryption"},
    {"pgp-stop", "stop E2EE here (outgoing plaintext resumes)"},
    {"pgp-share", "post your pubkey block to this channel"},
    {"join", "join a server by invite"},
    {"group", "create a group DM"},
    {"invite", "invite users to current group"},
    {"call", "start a voice call in this DM / group"},
    {"help", "show keybindings"},
}};

}  // namespace kestrel::app
