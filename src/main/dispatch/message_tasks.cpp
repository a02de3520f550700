#include "main/dispatch/message_tasks.hpp"

#include <chrono>
#include <utility>

#include "rest/servers.hpp"

namespace kestrel::main {

async::awaitable<void> guild_channels_task(TaskFrame frame, std::string guild_id) {
  auto result = co_await rest::guild_channels(frame.rest, guild_id);
  frame.report(AppEvent::GuildChannels{std::move(guild_id), std::move(result)});
}

async::awaitable<void> latest_messages_task(TaskFrame frame, std::string channel_id, app::LoadTicket ticket) {
  auto result = co_await rest::messages(frame.rest, channel_id, message_page_size);
  frame.report(AppEvent::Messages{std::move(channel_id), std::move(result), message_page_size, ticket});
}

async::awaitable<void> older_messages_task(TaskFrame frame, std::string channel_id, std::string before_id,
                                           app::LoadTicket ticket) {
  auto result = co_await rest::messages_before(frame.rest, channel_id, std::move(before_id), message_page_size);
  frame.report(AppEvent::OlderMessages{std::move(channel_id), std::move(result), message_page_size, ticket});
}

async::awaitable<void> send_message_task(TaskFrame frame, rest::Turn turn, std::string channel_id,
                                         std::string content, std::string nonce,
                                         std::optional<rest::ReplyTarget> reply) {
  co_await turn.reached();
  auto result = co_await rest::send_message(frame.rest, channel_id, std::move(content), nonce, std::move(reply));
  // Answered: the next send of the channel may go, also while this one waits for its echo.
  turn.leave();
  if (!result) {
    frame.report(AppEvent::MessageSent{std::move(result).error(), std::move(channel_id), std::move(nonce)});
    co_return;
  }
  const bool unread = !result->message;
  frame.report(AppEvent::MessageSent{std::move(result->message), channel_id, nonce, unread});
  if (!unread) co_return;
  co_await frame.rest.pause(echo_wait);
  frame.report(AppEvent::SendUnconfirmed{std::move(channel_id), std::move(nonce)});
}

async::awaitable<void> edit_message_task(TaskFrame frame, std::string channel_id, std::string message_id,
                                         std::string content) {
  auto result = co_await rest::edit_message(frame.rest, channel_id, message_id, std::move(content));
  if (!result) {
    frame.report(AppEvent::MessageEdited{std::move(result).error(), std::move(channel_id), std::move(message_id)});
    co_return;
  }
  const bool lost = !result->message;
  frame.report(AppEvent::MessageEdited{std::move(result->message), std::move(channel_id), std::move(message_id), lost});
}

async::awaitable<void> delete_message_task(TaskFrame frame, std::string channel_id, std::string message_id) {
  // Not there (404) is as deleted as deleted now: someone else did, or an earlier try did.
  auto outcome = co_await rest::delete_message_outcome(frame.rest, channel_id, message_id);
  Status result;
  if (outcome.kind != rest::DeleteOutcome::Kind::Gone) result = outcome.error.value_or(Error("delete failed"));
  frame.report(AppEvent::MessageDeleted{std::move(result), std::move(channel_id), std::move(message_id)});
}

async::awaitable<void> auto_delete_task(TaskFrame frame, std::string channel_id, std::string message_id) {
  auto outcome = co_await rest::delete_message_outcome(frame.rest, channel_id, message_id);
  frame.report(AppEvent::AutoDeleted{std::move(outcome), std::move(channel_id), std::move(message_id),
                                     std::chrono::steady_clock::now()});
}

}  // namespace kestrel::main
