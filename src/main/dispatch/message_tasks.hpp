#pragma once

#include <optional>
#include <string>

#include "main/dispatch/task_frame.hpp"
#include "rest/messages.hpp"

namespace kestrel::main {

// One task per remote operation; each sends one event (AppEvent::<name in the comment>), unless
// said otherwise, carrying only the outermost message of a failure.

// GuildChannels.
async::awaitable<void> guild_channels_task(TaskFrame frame, std::string guild_id);
// Messages: the latest page, carrying back the ticket it was asked with.
async::awaitable<void> latest_messages_task(TaskFrame frame, std::string channel_id, app::LoadTicket ticket);
// OlderMessages: the page before `before_id`, carrying back the ticket it was asked with.
async::awaitable<void> older_messages_task(TaskFrame frame, std::string channel_id, std::string before_id,
                                           app::LoadTicket ticket);
// MessageSent, with the channel and the nonce the local copy is found by; when the service took
// the post without a readable answer, or its answer was lost, SendUnconfirmed follows
// `echo_wait` later. The post waits for its `turn` in the channel's line of sends and leaves it
// once answered, whatever the answer; its echo leaves it too, by the nonce it was taken with.
// After a lost answer it holds the line until then, or for `echo_wait` at most.
// A send the person took back (`take_back`) before it left sends nothing and reports nothing:
// the dispatcher settled it when it was taken back.
async::awaitable<void> send_message_task(TaskFrame frame, rest::Turn turn, rest::TakeBack take_back,
                                         std::string channel_id, std::string content, std::string nonce,
                                         std::optional<rest::ReplyTarget> reply);
// MessageEdited.
async::awaitable<void> edit_message_task(TaskFrame frame, std::string channel_id, std::string message_id,
                                         std::string content, std::uint64_t ticket);
// MessageDeleted.
async::awaitable<void> delete_message_task(TaskFrame frame, std::string channel_id, std::string message_id);
// AutoDeleted: one attempt of the timed auto-delete.
async::awaitable<void> auto_delete_task(TaskFrame frame, std::string channel_id, std::string message_id);

}  // namespace kestrel::main
