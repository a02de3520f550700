#include "input/slash.hpp"

#include <optional>

#include "input/popup_openers.hpp"
#include "platform/text/utf8.hpp"
#include "platform/text/white_space.hpp"

namespace kestrel::input {
namespace {

using app::Action;

constexpr std::string_view shrug = "¯\\_(ツ)_/¯";
constexpr std::string_view tableflip = "(╯°□°)╯︵ ┻━┻";
constexpr std::string_view unflip = "┬─┬ ノ( ゜-゜ノ)";

constexpr std::uint8_t dm_type = 1;
constexpr std::uint8_t group_dm_type = 3;

std::optional<std::string> current_channel_id(const app::App& app) {
  const types::Channel* channel = app.current_channel();
  if (!channel) return std::nullopt;
  return channel->id;
}

// Opens the confirmation, since a purge cannot be undone and "clear" is the popup's first entry.
Action ask_to_clear(app::App& app) {
  if (const types::Channel* channel = app.current_channel())
    app.clear_confirm = app::ClearConfirm{channel->id, channel->display_name()};
  return {};
}

Action invite_to_group(app::App& app) {
  const types::Channel* channel = app.current_channel();
  if (!channel || channel->type != group_dm_type) return {};
  open_user_picker(app, channel->id);
  app.mode = app::Mode::Normal;
  return {};
}

// Posts the own public key to the current channel; `enable` also turns sealing on for it.
Action share_pubkey(app::App& app, bool enable) {
  if (!app.identity) app.identity = pgp::Identity::generate();
  std::string block = app.identity->armored_pubkey();
  if (enable) app.settings.pgp_mode = true;
  const std::optional<std::string> channel_id = current_channel_id(app);
  if (!channel_id) {
    app.status = "no channel selected";
    return {};
  }
  if (enable) {
    app.pgp_channels.insert(*channel_id);
    app.status = "PGP enabled — sharing your pubkey…";
  }
  app.mode = app::Mode::Normal;
  return Action::SendMessage{*channel_id, std::move(block), std::nullopt};
}

Action stop_sealing(app::App& app) {
  if (const std::optional<std::string> channel_id = current_channel_id(app)) {
    app.pgp_channels.erase(*channel_id);
    app.status = "PGP disabled for this channel";
  }
  return {};
}

// Byte offset of the first white-space character, or the text's size.
std::size_t first_white_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const text::Decoded d = text::decode(text, i);
    if (text::is_white_space(d.scalar)) return i;
    i += d.length;
  }
  return text.size();
}

std::string pgp_command(std::string_view argument) {
  if (argument.empty() || argument == "init" || argument == "start") return "pgp-init";
  if (argument == "stop" || argument == "off") return "pgp-stop";
  if (argument == "share" || argument == "key" || argument == "pub") return "pgp-share";
  return "pgp";
}

}  // namespace

std::string slash_name_of_line(std::string_view line) {
  const std::string_view rest = line.substr(std::min(line.find_first_not_of('/'), line.size()));
  const std::size_t cut = first_white_space(rest);
  const std::string_view name = rest.substr(0, cut);
  if (name != "pgp") return std::string(name);
  return pgp_command(text::trim(rest.substr(cut)));
}

Action execute_slash(app::App& app, std::string_view name) {
  app.composer.clear();
  app.slash_popup.reset();
  if (name == "me") {
    app.composer = "_";
  } else if (name == "shrug") {
    app.composer = shrug;
    app.mode = app::Mode::Insert;
  } else if (name == "tableflip") {
    app.composer = tableflip;
  } else if (name == "unflip") {
    app.composer = unflip;
  } else if (name == "help") {
    app.help_open = true;
    app.mode = app::Mode::Normal;
  } else if (name == "join") {
    open_join_modal(app);
    app.mode = app::Mode::Normal;
  } else if (name == "group") {
    open_user_picker(app, std::nullopt);
    app.mode = app::Mode::Normal;
  } else if (name == "invite") {
    return invite_to_group(app);
  } else if (name == "clear") {
    return ask_to_clear(app);
  } else if (name == "call") {
    return start_dm_call(app);
  } else if (name == "pgp-init") {
    return share_pubkey(app, true);
  } else if (name == "pgp-share") {
    return share_pubkey(app, false);
  } else if (name == "pgp-stop") {
    return stop_sealing(app);
  }
  return {};
}

Action start_dm_call(app::App& app) {
  const types::Channel* channel = app.current_channel();
  if (!channel) {
    app.status = "no DM selected";
    return {};
  }
  if (channel->type != dm_type && channel->type != group_dm_type) {
    app.status = "/call only works in a DM or group DM";
    return {};
  }
  std::string channel_id = channel->id;
  open_call_popup(app, *channel, true);
  app.mode = app::Mode::Normal;
  app.composer.clear();
  return Action::JoinVoice{std::move(channel_id), std::nullopt, true};
}

}  // namespace kestrel::input
