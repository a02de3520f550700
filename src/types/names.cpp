#include "types/names.hpp"

#include "platform/text/utf8.hpp"

namespace kestrel::types {
namespace {

void cut_optional_name(std::optional<std::string>& name) {
  if (name) cut_name(*name);
}

}  // namespace

void cut_name(std::string& name) {
  if (name.size() <= name_scalars) return;  // no character is shorter than a byte
  // A fresh string: resizing keeps the whole buffer, a megabyte for each name of a megabyte.
  name = name.substr(0, text::byte_offset_of_scalar(name, name_scalars));
}

void cut_names(User& user) {
  cut_name(user.username);
  cut_optional_name(user.global_name);
}

void cut_names(Channel& channel) {
  cut_optional_name(channel.name);
  if (channel.recipients)
    for (User& user : *channel.recipients) cut_names(user);
}

void cut_names(Attachment& attachment) { cut_name(attachment.filename); }

void cut_names(Message& message) {
  cut_names(message.author);
  for (Attachment& attachment : message.attachments) cut_names(attachment);
}

void cut_names(Guild& guild) { cut_name(guild.name); }

void cut_names(GuildInfo& info) { cut_optional_name(info.name); }

void cut_names(UserProfile& profile) {
  cut_names(profile.user);
  for (MutualGuild& guild : profile.mutual_guilds) cut_optional_name(guild.nick);
}

}  // namespace kestrel::types
