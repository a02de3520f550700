/*
 * Five dispatcher arms, each starting one background task through the TaskStarter. Each task
 * awaits one REST call and reports exactly one AppEvent. That event carries the result passed
 * through outer_text and, where a reply must be matched, the guild or channel id it concerns. No
 * arm touches the App directly.
 */
#include "main/server_arms.hpp"

#include <cstdint>
#include <utility>

#include "rest/servers.hpp"

namespace kestrel::main {
namespace {

async::awaitable<void> guild_info_task(TaskFrame frame, std::string guild_id) {
  auto result = co_await rest::guild_info(frame.rest, guild_id);
  // The id is only read by the call, so it can be moved into the event afterwards.
  frame.report(AppEvent::GuildInfoLoaded{outer_text(std::move(result)), std::move(guild_id)});
}

async::awaitable<void> join_task(TaskFrame frame, std::string code) {
  // The invite code is moved into the request, because the event does not carry it.
  auto result = co_await rest::join_invite(frame.rest, std::move(code));
  frame.report(AppEvent::InviteJoined{outer_text(std::move(result))});
}

async::awaitable<void> leave_task(TaskFrame frame, std::string guild_id) {
  auto result = co_await rest::leave_guild(frame.rest, guild_id);
  frame.report(AppEvent::GuildLeft{outer_text(std::move(result)), std::move(guild_id)});
}

async::awaitable<void> create_channel_task(TaskFrame frame, std::string guild_id, std::string name,
                                           std::uint8_t kind) {
  auto result = co_await rest::create_channel(frame.rest, guild_id, std::move(name), kind);
  frame.report(AppEvent::ChannelCreated{outer_text(std::move(result)), std::move(guild_id)});
}

async::awaitable<void> forum_threads_task(TaskFrame frame, std::string channel_id) {
  auto result = co_await rest::list_forum_threads(frame.rest, channel_id);
  // The channel id goes in the event so the thread list can be matched to the forum that asked.
  frame.report(AppEvent::ForumThreads{std::move(channel_id), outer_text(std::move(result))});
}

}  // namespace

void fetch_guild_info(const TaskStarter& tasks, app::Action::FetchGuildInfo fetch) {
  tasks.start(guild_info_task(tasks.frame(), std::move(fetch.guild_id)));
}

void join_invite(const TaskStarter& tasks, app::Action::JoinInvite join) {
  tasks.start(join_task(tasks.frame(), std::move(join.code)));
}

void leave_guild(const TaskStarter& tasks, app::Action::LeaveGuild leave) {
  tasks.start(leave_task(tasks.frame(), std::move(leave.guild_id)));
}

void create_channel(const TaskStarter& tasks, app::Action::CreateChannel create) {
  // The kind is passed through as the same small integer the action holds.
  tasks.start(create_channel_task(tasks.frame(), std::move(create.guild_id), std::move(create.name), create.kind));
}

void list_forum_threads(const TaskStarter& tasks, app::Action::ListForumThreads list) {
  tasks.start(forum_threads_task(tasks.frame(), std::move(list.channel_id)));
}

}  // namespace kestrel::main
