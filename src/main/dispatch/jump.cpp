#include <algorithm>
#include <optional>

#include "input/popup_openers.hpp"
#include "main/dispatch/jump.hpp"
#include "main/dispatch/message_arms.hpp"
#include "main/dispatch/message_tasks.hpp"
#include "main/dispatch/server_arms.hpp"
#include "types/channel_types.hpp"

namespace kestrel::main {
namespace {

void select_server_row(app::App& app, const std::string& guild_id) {
  if (guild_id == app::dms_key) {
    app.selected_guild = 0;
    return;
  }
  const auto found = std::find_if(app.guilds.begin(), app.guilds.end(), [&](const auto& g) { return g.id == guild_id; });
  // An unknown server keeps the row it had; its channel list is still asked for below.
  if (found != app.guilds.end()) app.selected_guild = static_cast<std::size_t>(found - app.guilds.begin()) + 1;
}

}  // namespace

void jump_to(app::App& app, const TaskStarter& tasks, app::Action::JumpTo jump) {
  select_server_row(app, jump.guild_id);
  app.member_scroll = 0;
  app.selected_channel = 0;
  app.selected_member = 0;
  std::optional<types::Channel> forum;  // a forum has threads to list, not messages
  if (!jump.channel_id) {
    app.focus = app::Pane::Channels;
  } else {
    // Against the channels known now: a server whose list has not arrived shows none yet.
    const types::Channel* found = app.reselect_channel(*jump.channel_id);
    if (found && types::is_forum_like(found->type)) forum = *found;
    app.focus = forum ? app::Pane::Channels : app::Pane::Messages;
  }

  if (jump.guild_id != app::dms_key && !app.loaded_guilds.contains(jump.guild_id) &&
      !app.loading_guild_channels.contains(jump.guild_id)) {
    load_guild_channels(app, tasks, {std::move(jump.guild_id)});
  }
  if (!jump.channel_id) return;
  if (forum) {
    app::Action list = input::open_forum_popup(app, *forum);
    list_forum_threads(tasks, std::get<app::Action::ListForumThreads>(std::move(list.kind)));
    return;
  }
  if (app.loaded_channels.contains(*jump.channel_id) || app.loading_messages.contains(*jump.channel_id)) {
    app.mark_read(*jump.channel_id);
  } else {
    load_messages(app, tasks, {std::move(*jump.channel_id)});
  }
}

}  // namespace kestrel::main
