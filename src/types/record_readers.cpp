/*
 * Implements each reader as the shared JSON reader's result passed through named, which cuts every
 * name in the record, or in each record of a list, to the kept length before the caller sees it;
 * an error passes through untouched.
 */
#include "types/record_readers.hpp"

#include "platform/json/read.hpp"
#include "types/names.hpp"

namespace kestrel::types {
namespace {

// Cuts names only on success; the Result is taken and returned by value, so the record inside it
// is cut in place and then handed on.
template <class T>
Result<T> named(Result<T> read) {
  if (read) cut_names(*read);
  return read;
}

// Overload for list results, chosen over the single-record template for vectors because cut_names
// has no vector overload; each element is cut in turn.
template <class T>
Result<std::vector<T>> named(Result<std::vector<T>> read) {
  if (read)
    for (T& record : *read) cut_names(record);
  return read;
}

}  // namespace

Result<User> read_user(std::string_view text) { return named(json::read<User>(text)); }
Result<Channel> read_channel(std::string_view text) { return named(json::read<Channel>(text)); }
Result<std::vector<Channel>> read_channels(std::string_view text) {
  return named(json::read<std::vector<Channel>>(text));
}
Result<Message> read_message(std::string_view text) { return named(json::read<Message>(text)); }
Result<std::vector<Message>> read_messages(std::string_view text) {
  return named(json::read<std::vector<Message>>(text));
}
Result<std::vector<Guild>> read_guilds(std::string_view text) { return named(json::read<std::vector<Guild>>(text)); }
Result<GuildInfo> read_guild_info(std::string_view text) { return named(json::read<GuildInfo>(text)); }
Result<UserProfile> read_user_profile(std::string_view text) { return named(json::read<UserProfile>(text)); }

Result<User> user_from(const boost::json::value& value) { return named(json::from_value<User>(value)); }
Result<Channel> channel_from(const boost::json::value& value) { return named(json::from_value<Channel>(value)); }
Result<Message> message_from(const boost::json::value& value) { return named(json::from_value<Message>(value)); }
Result<std::vector<Message>> messages_from(const boost::json::value& value) {
  return named(json::from_value<std::vector<Message>>(value));
}
Result<Attachment> attachment_from(const boost::json::value& value) {
  return named(json::from_value<Attachment>(value));
}
Result<Guild> guild_from(const boost::json::value& value) { return named(json::from_value<Guild>(value)); }

}  // namespace kestrel::types
