#pragma once

#include <cstddef>
#include <string>

#include "types/attachment.hpp"
#include "types/channel.hpp"
#include "types/guild.hpp"
#include "types/message.hpp"
#include "types/profile.hpp"
#include "types/user.hpp"

namespace kestrel::types {

// The characters (Unicode scalars) a name keeps of what the service sent. A name is shown in
// one row and sorted, matched and measured at every key: one of a megabyte made every key cost
// a third of a second, and no row shows more than this. File names are names here too.
inline constexpr std::size_t name_scalars = 256;

// `name` cut after its first `name_scalars` characters. A cut name holds a buffer of its own
// length: the one it was read into is given back.
void cut_name(std::string& name);

// The names of a record as it is read: user names and display names, server and channel
// names, nicknames, attachments' file names, those of the users and attachments inside it
// included.
void cut_names(User& user);
void cut_names(Attachment& attachment);
void cut_names(Channel& channel);
void cut_names(Message& message);
void cut_names(Guild& guild);
void cut_names(GuildInfo& info);
void cut_names(UserProfile& profile);

}  // namespace kestrel::types
