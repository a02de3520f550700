/*
 * Starts one coroutine per server action. Each coroutine awaits one REST call and reports its
 * result as one event, except a join, which may report twice. Join and create-channel first take a
 * ticket with app::take_ticket, and their events carry it back. The other actions start their task
 * without reading App.
 */
#include "main/dispatch/server_arms.hpp"

#include <cstdint>
#include <optional>
#include <utility>

#include "app/form_state.hpp"
#include "rest/servers.hpp"

namespace kestrel::main {
namespace {

async::awaitable<void> guild_info_task(TaskFrame frame, std::string guild_id) {
  auto result = co_await rest::guild_info(frame.rest, guild_id);
  frame.report(AppEvent::GuildInfoLoaded{std::move(result), std::move(guild_id)});
}

async::awaitable<void> join_task(TaskFrame frame, std::string code, std::uint64_t ticket) {
  auto result = co_await rest::join_invite(frame.rest, std::move(code));
  // named is true on failure or when the answer names the guild. Only otherwise is the result
  // copied for a second report.
  const bool named = !result || result->guild;
  std::optional<rest::JoinedGuild> by_id = named ? std::nullopt : std::optional(*result);
  frame.report(AppEvent::InviteJoined{std::move(result), false, ticket});  // its popup shows the whole chain
  if (!by_id) co_return;
  // A join whose answer named no guild waits guild_create_wait, then reports the copy again with
  // true as its second field.
  co_await frame.rest.pause(guild_create_wait);
  frame.report(AppEvent::InviteJoined{std::move(*by_id), true, ticket});
}

async::awaitable<void> leave_task(TaskFrame frame, std::string guild_id) {
  auto result = co_await rest::leave_guild(frame.rest, guild_id);
  frame.report(AppEvent::GuildLeft{std::move(result), std::move(guild_id)});
}

async::awaitable<void> create_channel_task(TaskFrame frame, std::string guild_id, std::string name,
                                           std::uint8_t kind, std::uint64_t ticket) {
  auto result = co_await rest::create_channel(frame.rest, guild_id, std::move(name), kind);
  // shown whole in its popup
  frame.report(AppEvent::ChannelCreated{std::move(result), std::move(guild_id), ticket});
}

async::awaitable<void> forum_threads_task(TaskFrame frame, std::string channel_id) {
  auto result = co_await rest::list_forum_threads(frame.rest, channel_id);
  frame.report(AppEvent::ForumThreads{std::move(channel_id), std::move(result)});  // shown whole in its popup
}

}  // namespace

// The guild id moves into the task and comes back in GuildInfoLoaded.
void fetch_guild_info(const TaskStarter& tasks, app::Action::FetchGuildInfo fetch) {
  tasks.start(guild_info_task(tasks.frame(), std::move(fetch.guild_id)));
}

void join_invite(app::App& app, const TaskStarter& tasks, app::Action::JoinInvite join) {
  // The same ticket goes into each InviteJoined report of this join.
  const std::uint64_t ticket = app::take_ticket(app.join_modal, app.popup_tickets);
  tasks.start(join_task(tasks.frame(), std::move(join.code), ticket));
}

// GuildLeft carries the result and the guild id.
void leave_guild(const TaskStarter& tasks, app::Action::LeaveGuild leave) {
  tasks.start(leave_task(tasks.frame(), std::move(leave.guild_id)));
}

void create_channel(app::App& app, const TaskStarter& tasks, app::Action::CreateChannel create) {
  // The ticket is taken before the task starts, and ChannelCreated returns it with the guild id.
  const std::uint64_t ticket = app::take_ticket(app.create_channel, app.popup_tickets);
  tasks.start(create_channel_task(tasks.frame(), std::move(create.guild_id), std::move(create.name), create.kind,
                                  ticket));
}

// ForumThreads reports the channel id with the list or its error.
void list_forum_threads(const TaskStarter& tasks, app::Action::ListForumThreads list) {
  tasks.start(forum_threads_task(tasks.frame(), std::move(list.channel_id)));
}

}  // namespace kestrel::main
