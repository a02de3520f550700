#pragma once

// The readers of the service's records. From text: a reply body read straight into records.
// From a value: a parsed JSON value (a Gateway payload, or one member of a larger reply).
// Each returns the complete record or an error; a list fails on its first unreadable element.
// Errors are the JSON reader's own texts ("missing field `id`", "invalid type: null, expected
// a string", ...); errors from text end with " at line L column C". Callers wrap them under the
// name of their operation ("parse messages").
//
// Any other record, list or field type readable by json::read / json::from_value works too,
// e.g. json::read<std::vector<types::User>>(text).

#include <string_view>
#include <vector>

#include "platform/error/result.hpp"
#include "types/attachment.hpp"
#include "types/channel.hpp"
#include "types/guild.hpp"
#include "types/message.hpp"
#include "types/profile.hpp"
#include "types/user.hpp"

namespace boost::json {
class value;
}

namespace kestrel::types {

// From JSON text.
Result<User> read_user(std::string_view text);
Result<Channel> read_channel(std::string_view text);
Result<std::vector<Channel>> read_channels(std::string_view text);
Result<Message> read_message(std::string_view text);
Result<std::vector<Message>> read_messages(std::string_view text);
Result<std::vector<Guild>> read_guilds(std::string_view text);
Result<GuildInfo> read_guild_info(std::string_view text);
Result<UserProfile> read_user_profile(std::string_view text);

// From a parsed JSON value.
Result<User> user_from(const boost::json::value& value);
Result<Channel> channel_from(const boost::json::value& value);
Result<Message> message_from(const boost::json::value& value);
Result<std::vector<Message>> messages_from(const boost::json::value& value);
Result<Attachment> attachment_from(const boost::json::value& value);
Result<Guild> guild_from(const boost::json::value& value);

}  // namespace kestrel::types
