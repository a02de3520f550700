#include "main/dispatch/message_tasks.hpp"

#include <chrono>
#include <utility>

#include "rest/servers.hpp"
#include "rest/status.hpp"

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

async::awaitable<void> send_message_task(TaskFrame frame, rest::Turn turn, rest::TakeBack take_back,
                                         std::string channel_id, std::string content, std::string nonce,
                                         std::optional<rest::ReplyTarget> reply) {
  // Taken back before its turn came: nothing is sent, and whoever took it back settles its copy.
  if (!co_await turn.reached()) co_return;
  auto result =
      co_await rest::send_message(frame.rest, channel_id, std::move(content), nonce, std::move(reply), take_back);
  // A post whose answer was lost may not be made yet: the next send of the channel waits for
  // its echo (which leaves the turn through the session's Rest) or for `echo_wait`, whichever
  // comes first: behind a post whose answer never comes, the next one waits the HTTPS client's
  // limit for an answer's headers (30 s) and `echo_wait` (30 s) at most, its row saying what it
  // waits behind. Any answer at all says the service has made it or never will, so the next
  // one may go, also while this one waits for its echo.
  const bool lost = !result && rest::answer_lost(result.error());
  if (!lost) turn.leave();
  take_back.end();
  if (take_back.taken_back()) co_return;
  if (!result) {
    frame.report(AppEvent::MessageSent{std::move(result).error(), channel_id, nonce, false, lost});
    if (!lost) co_return;
  } else {
    const bool unread = !result->message;
    frame.report(AppEvent::MessageSent{std::move(result->message), channel_id, nonce, unread});
    if (!unread) co_return;
  }
  if (turn.held() || !lost) co_await frame.rest.pause(echo_wait);  // an echo already come ends the wait
  turn.leave();
  frame.report(AppEvent::SendUnconfirmed{std::move(channel_id), std::move(nonce)});
}

async::awaitable<void> edit_message_task(TaskFrame frame, std::string channel_id, std::string message_id,
                                         std::string content, std::uint64_t ticket) {
  auto result = co_await rest::edit_message(frame.rest, channel_id, message_id, std::move(content));
  // An answer lost after the edit went out leaves it unconfirmed, not failed: it is most likely made.
  if (!result) {
    const bool lost = rest::answer_lost(result.error());
    frame.report(AppEvent::MessageEdited{std::move(result).error(), std::move(channel_id), std::move(message_id), ticket, lost});
    co_return;
  }
  // A 2xx whose body could not be read: made, but what became of it is unknown.
  const bool unread = !result->message;
  frame.report(AppEvent::MessageEdited{std::move(result->message), std::move(channel_id), std::move(message_id), ticket, unread});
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
