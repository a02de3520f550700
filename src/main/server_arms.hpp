#pragma once

#include "app/action.hpp"
#include "main/task_frame.hpp"

namespace kestrel::main {

// The arms of the dispatcher about servers and their channels. None changes the App: the keys
// that lead here have already updated their popups, and what the user sees next comes from
// the one event each task reports.

void fetch_guild_info(const TaskStarter& tasks, app::Action::FetchGuildInfo fetch);
void join_invite(const TaskStarter& tasks, app::Action::JoinInvite join);
// The server stays listed until the service has let it go.
void leave_guild(const TaskStarter& tasks, app::Action::LeaveGuild leave);
void create_channel(const TaskStarter& tasks, app::Action::CreateChannel create);
void list_forum_threads(const TaskStarter& tasks, app::Action::ListForumThreads list);

}  // namespace kestrel::main
