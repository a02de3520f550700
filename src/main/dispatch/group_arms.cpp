/*
 * Starts the REST work for group direct messages: creating one, adding recipients and closing a
 * channel. Creating and adding take a ticket from the user picker first, and the ticket travels
 * unchanged into the reported event so the answer can be matched to that picker. Closing changes
 * the App before its request starts. Each task awaits its requests and then reports exactly one
 * event.
 */
#include "main/dispatch/group_arms.hpp"

#include <utility>

#include "app/form_state.hpp"
#include "rest/groups.hpp"

namespace kestrel::main {
namespace {

async::awaitable<void> create_group_task(TaskFrame frame, std::vector<std::string> user_ids, std::uint64_t ticket) {
  auto result = co_await rest::create_group_dm(frame.rest, std::move(user_ids));
  frame.report(AppEvent::GroupCreated{std::move(result), ticket});  // shown whole in the picker
}

async::awaitable<void> add_recipients_task(TaskFrame frame, std::string channel_id, std::vector<std::string> user_ids,
                                           std::uint64_t ticket) {
  std::vector<std::pair<std::string, Status>> results;
  // Sequential awaits, so a failure for one user does not stop the others. Each outcome stays
  // paired with its user id, in the order given.
  for (auto& user_id : user_ids) {
    auto outcome = co_await rest::add_recipient(frame.rest, channel_id, user_id);
    results.emplace_back(std::move(user_id), std::move(outcome));  // shown whole in the picker
  }
  frame.report(AppEvent::RecipientsAdded{std::move(channel_id), std::move(results), ticket});
}

async::awaitable<void> close_channel_task(TaskFrame frame, std::string channel_id) {
  auto result = co_await rest::close_channel(frame.rest, channel_id);
  frame.report(AppEvent::ChannelClosed{std::move(result), std::move(channel_id)});
}

}  // namespace

void create_group_dm(app::App& app, const TaskStarter& tasks, app::Action::CreateGroupDm create) {
  const std::uint64_t ticket = app::take_ticket(app.user_picker, app.popup_tickets);
  tasks.start(create_group_task(tasks.frame(), std::move(create.user_ids), ticket));
}

void add_recipients(app::App& app, const TaskStarter& tasks, app::Action::AddRecipients add) {
  const std::uint64_t ticket = app::take_ticket(app.user_picker, app.popup_tickets);
  tasks.start(add_recipients_task(tasks.frame(), std::move(add.channel_id), std::move(add.user_ids), ticket));
}

void close_channel(app::App& app, const TaskStarter& tasks, app::Action::CloseChannel close) {
  // Removes every listed channel with this id, not only the first.
  std::erase_if(app.dm_channels, [&](const types::Channel& c) { return c.id == close.channel_id; });
  app.messages_by_channel.erase(close.channel_id);
  // Opening the channel again must load its messages, not show the emptied pane as loaded.
  app.loaded_channels.erase(close.channel_id);
  // The id is moved only here, after the erasures above have used it.
  tasks.start(close_channel_task(tasks.frame(), std::move(close.channel_id)));
}

}  // namespace kestrel::main
