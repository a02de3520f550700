/*
 * Turns slash commands into changes of the app and into actions for the caller. slash_name_of_line
 * reads a composer line into a command name; execute_slash by name looks that name up and hands
 * the id to execute_slash by id, whose switch either puts text into the composer, opens a popup,
 * or returns an Action (SendMessage, JoinVoice) for the caller to carry out. Every run clears the
 * composer and the slash popup before anything else. Most cases that open a popup then set the
 * mode to Normal.
 */
#include "input/slash.hpp"

#include <optional>

#include "input/popup_openers.hpp"
#include "platform/text/utf8.hpp"
#include "platform/text/white_space.hpp"
#include "types/channel_types.hpp"
#include "app/popup_stack.hpp"

namespace kestrel::input {
namespace {

using app::Action;

constexpr std::string_view shrug = "¯\\_(ツ)_/¯";
constexpr std::string_view tableflip = "(╯°□°)╯︵ ┻━┻";
constexpr std::string_view unflip = "┬─┬ ノ( ゜-゜ノ)";

// None when no channel is open; otherwise the channel's id as a string of its own.
std::optional<std::string> current_channel_id(const app::App& app) {
  const types::Channel* channel = app.current_channel();
  if (!channel) return std::nullopt;
  return channel->id;
}

// Opens the confirmation, since a purge cannot be undone and "clear" is the popup's first entry.
Action ask_to_clear(app::App& app) {
  if (const types::Channel* channel = app.current_channel()) {
    app.clear_confirm = app::ClearConfirm{channel->id, channel->display_name()};
    app::raise_popup(app, app::Popup::ClearQuestion);
  }
  return {};
}

// Only a group DM takes invites; anywhere else nothing happens and the mode stays as it was.
Action invite_to_group(app::App& app) {
  const types::Channel* channel = app.current_channel();
  if (!channel || !types::is_group_dm(channel->type)) return {};
  open_user_picker(app, channel->id);
  app.mode = app::Mode::Normal;
  return {};
}

// Posts the own public key to the current channel; `enable` also turns sealing on for it.
Action share_pubkey(app::App& app, bool enable) {
  // The identity and pgp_mode are both set before the channel check, so they stay set even when
  // the run ends with "no channel selected".
  if (!app.identity) app.identity = pgp::Identity::generate();
  std::string block = app.identity->armored_pubkey();
  if (enable) app.settings.pgp_mode = true;
  const std::optional<std::string> channel_id = current_channel_id(app);
  if (!channel_id) {
    app.status = "no channel selected";
    return {};
  }
  if (enable) {
    // Sealing is kept per channel: its id joins pgp_channels, and the armored key itself goes out
    // as the message text.
    app.pgp_channels.insert(*channel_id);
    app.status = "PGP enabled — sharing your pubkey…";
  }
  app.mode = app::Mode::Normal;
  return Action::SendMessage{*channel_id, std::move(block), std::nullopt};
}

Action stop_sealing(app::App& app) {
  // Erasing an id that is not in the set changes nothing, but the status is set whenever a channel
  // is open.
  if (const std::optional<std::string> channel_id = current_channel_id(app)) {
    app.pgp_channels.erase(*channel_id);
    app.status = "PGP disabled for this channel";
  }
  return {};
}

// Byte offset of the first white-space character, or the text's size.
std::size_t first_white_space(std::string_view text) {
  // Steps by whole scalars, so the offset returned is always on a scalar boundary; "pgp stop"
  // gives 3.
  for (std::size_t i = 0; i < text.size();) {
    const text::Decoded d = text::decode(text, i);
    if (text::is_white_space(d.scalar)) return i;
    i += d.length;
  }
  return text.size();
}

// Maps pgp's argument to a name from the command table; any other argument keeps the bare name
// "pgp".
std::string pgp_command(std::string_view argument) {
  const auto name = [](app::SlashId id) { return std::string(app::slash_command(id).name); };
  if (argument.empty() || argument == "init" || argument == "start") return name(app::SlashId::PgpInit);
  if (argument == "stop" || argument == "off") return name(app::SlashId::PgpStop);
  if (argument == "share" || argument == "key" || argument == "pub") return name(app::SlashId::PgpShare);
  return "pgp";
}

}  // namespace

std::string slash_name_of_line(std::string_view line) {
  // find_first_not_of gives npos for a line made only of slashes, and min clamps that to the size
  // so rest is empty; "//join x" gives rest "join x" and name "join".
  const std::string_view rest = line.substr(std::min(line.find_first_not_of('/'), line.size()));
  const std::size_t cut = first_white_space(rest);
  const std::string_view name = rest.substr(0, cut);
  if (name != "pgp") return std::string(name);
  // The argument is whatever follows the name, trimmed: "/pgp  off" yields "off" and so PgpStop's
  // name.
  return pgp_command(text::trim(rest.substr(cut)));
}

Action execute_slash(app::App& app, app::SlashId id) {
  // Done before the switch, so each text case writes into an empty composer, and every case,
  // including the early returns, leaves the popup closed.
  app.composer.clear();
  app.slash_popup.reset();
  switch (id) {
    // A char rather than "_": g++ 12 at -O3 warns falsely (-Wrestrict, overlapping memcpy) when a
    // one-character literal is assigned to the string just cleared.
    case app::SlashId::Me: app.composer = '_'; return {};
    // Shrug alone switches to Insert; Me, TableFlip and Unflip leave the mode as it was.
    case app::SlashId::Shrug:
      app.composer = shrug;
      app.mode = app::Mode::Insert;
      return {};
    case app::SlashId::TableFlip: app.composer = tableflip; return {};
    case app::SlashId::Unflip: app.composer = unflip; return {};
    case app::SlashId::Help:
      open_help(app);
      app.mode = app::Mode::Normal;
      return {};
    case app::SlashId::Join:
      open_join_modal(app);
      app.mode = app::Mode::Normal;
      return {};
    case app::SlashId::Group:
      open_user_picker(app, std::nullopt);
      app.mode = app::Mode::Normal;
      return {};
    case app::SlashId::Invite: return invite_to_group(app);
    case app::SlashId::Clear: return ask_to_clear(app);
    case app::SlashId::Call: return start_dm_call(app);
    case app::SlashId::PgpInit: return share_pubkey(app, true);
    case app::SlashId::PgpShare: return share_pubkey(app, false);
    case app::SlashId::PgpStop: return stop_sealing(app);
  }
  // Reached only for an id value outside the enumerators.
  return {};
}

Action execute_slash(app::App& app, std::string_view name) {
  // An unknown name gets the same clearing that a known command does first, and no action.
  if (const app::SlashCommand* command = app::find_slash_command(name)) return execute_slash(app, command->id);
  app.composer.clear();
  app.slash_popup.reset();
  return {};
}

Action start_dm_call(app::App& app) {
  const types::Channel* channel = app.current_channel();
  if (!channel) {
    app.status = "no DM selected";
    return {};
  }
  // Plain channels are refused with a status and no action, so no popup opens there.
  if (!types::is_direct_message(channel->type) && !types::is_group_dm(channel->type)) {
    app.status = "/call only works in a DM or group DM";
    return {};
  }
  // Copied out before the popup opens, so the JoinVoice action carries its own id.
  std::string channel_id = channel->id;
  open_call_popup(app, *channel, true);
  app.mode = app::Mode::Normal;
  app.composer.clear();
  return Action::JoinVoice{std::move(channel_id), std::nullopt, true};
}

}  // namespace kestrel::input
