#pragma once

#include <chrono>

#include "app/action.hpp"
#include "app/app.hpp"
#include "main/dispatch/task_frame.hpp"

namespace kestrel::main {

// The arms of the dispatcher about servers and their channels. None changes the App but for the
// ticket a popup's request takes: the keys that lead here have already updated their popups,
// and what the user sees next comes from the events each task reports.

// How long a join whose reply named the server by id alone waits for its GUILD_CREATE before
// the server is asked for.
inline constexpr std::chrono::seconds guild_create_wait{5};

void fetch_guild_info(const TaskStarter& tasks, app::Action::FetchGuildInfo fetch);
// Reports InviteJoined; after a reply with the server's id alone, again guild_create_wait later
// (on the REST client's sleeper) marked overdue.
void join_invite(app::App& app, const TaskStarter& tasks, app::Action::JoinInvite join);
// The server stays listed until the service has let it go.
void leave_guild(const TaskStarter& tasks, app::Action::LeaveGuild leave);
void create_channel(app::App& app, const TaskStarter& tasks, app::Action::CreateChannel create);
void list_forum_threads(const TaskStarter& tasks, app::Action::ListForumThreads list);

}  // namespace kestrel::main
