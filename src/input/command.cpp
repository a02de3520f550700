/*
 * Runs the command line. Keys build up `app.command_line` until Enter takes the line, returns to
 * normal mode and matches the trimmed text against fixed names. Most commands open a popup or set
 * the status themselves and return an empty action, while quit, switch, reload, call and join with
 * a code hand a request back. Esc drops the line.
 */
#include "input/modes.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "app/stored_channels.hpp"
#include "input/invite_code.hpp"
#include "input/popup_openers.hpp"
#include "input/quit_keys.hpp"
#include "input/slash.hpp"
#include "platform/text/utf8.hpp"
#include "platform/text/white_space.hpp"
#include "types/channel_types.hpp"

namespace kestrel::input {
namespace {

using app::Action;

constexpr std::string_view join_word = "join";

// Exact matches only, so "Q" or "Quit" match nothing.
bool is_one_of(std::string_view command, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names)
    if (command == name) return true;
  return false;
}

// ":join" with a code; one that reduces to nothing sendable opens the join popup instead.
Action join_with_code(app::App& app, std::string_view command) {
  while (command.starts_with(join_word)) command.remove_prefix(join_word.size());
  // The loop above strips every leading "join", so "join abc" and "joinjoin abc" both leave "abc"
  // after trimming.
  const std::string_view code = extract_invite_code(text::trim(command));
  if (is_unusable_invite_code(code)) {
    open_join_modal(app);
    return {};
  }
  return Action::JoinInvite{std::string(code)};
}

Action reload(app::App& app) {
  // A server whose channel list failed shows why in the list's place: that list is asked again.
  if (app::shown_channel_list_failure(app)) return Action::LoadGuildChannels{app.current_guild_id()};
  const types::Channel* channel = app.current_channel();
  if (!channel) return {};
  // the loaded messages stay on screen until the new page replaces them
  app.loaded_channels.erase(channel->id);
  return Action::LoadMessages{channel->id};
}

Action invite(app::App& app) {
  const types::Channel* channel = app.current_channel();
  if (!channel) {
    app.status = "no channel selected";
  } else if (!types::is_group_dm(channel->type)) {
    app.status = ":invite only works in a group DM";
  } else {
    open_user_picker(app, channel->id);
  }
  return {};
}

Action run_command(app::App& app, const std::string& typed) {
  const std::string_view command = text::trim(typed);
  if (is_one_of(command, {"q", "x", "wq", "quit"})) return ask_to_quit(app);
  if (is_one_of(command, {"h", "help"})) {
    open_help(app);
    return {};
  }
  if (is_one_of(command, {"sw", "switch", "session"})) return Action::SwitchSession{};
  if (is_one_of(command, {"r", "reload"})) return reload(app);
  if (command == "call") return start_dm_call(app);
  if (command == join_word) {
    open_join_modal(app);
    return {};
  }
  // Reached only for lines longer than "join" itself, which was handled just above: "join xyz" has
  // 8 scalars, at least 5, so it goes on with its code.
  if (command.starts_with(join_word) && text::scalar_count(command) >= join_word.size() + 1)
    return join_with_code(app, command);
  if (is_one_of(command, {"g", "group"})) {
    open_user_picker(app, std::nullopt);
    return {};
  }
  if (command == "invite") return invite(app);
  // The status quotes the line as typed, before trimming.
  app.status = "unknown command: " + typed;
  return {};
}

}  // namespace

Action handle_command(app::App& app, term::KeyCode code, char32_t ch) {
  switch (code) {
    case term::KeyCode::Char: text::append_utf8(app.command_line, ch); return {};
    case term::KeyCode::Backspace: text::drop_last_scalar(app.command_line); return {};
    case term::KeyCode::Esc:
      app.mode = app::Mode::Normal;
      app.command_line.clear();
      return {};
    case term::KeyCode::Enter: {
      // The line is emptied and the mode set back to normal before the command runs, so whatever
      // the command sets afterwards stands.
      const std::string typed = std::exchange(app.command_line, {});
      app.mode = app::Mode::Normal;
      return run_command(app, typed);
    }
    default: return {};
  }
}

}  // namespace kestrel::input
