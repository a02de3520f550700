/*
 * Builds benchmark fixtures by writing an App's user, presence, server, channel, message and
 * direct-message containers directly, with no network traffic. One counter feeds increasing
 * numbers into snowflake, so guild, channel, message and DM ids differ within one fill call. Users
 * take ids from a range built from their index. Any part of the shape left at zero adds nothing.
 */
#pragma once

#include <cstdint>
#include <string>

#include "app/app.hpp"

namespace kestrel::app::bench {

// Ids of the service's shape: 19 decimal digits.
inline std::string snowflake(std::uint64_t n) { return std::to_string(1'100'000'000'000'000'000ull + n); }

// Counts default to zero, so designated initialisers only name the parts a benchmark needs.
struct AccountShape {
  int servers = 0;
  int channels_per_server = 0;
  int direct_messages = 0;
  int channels_with_messages = 0;
  int messages_per_channel = 0;
  int users = 0;
};

inline types::User make_user(int i) {
  types::User u;
  u.id = snowflake(900'000 + static_cast<std::uint64_t>(i));
  u.username = "member_" + std::to_string(i);
  // Only even-indexed users get a global name; odd ones have the username alone.
  if (i % 2 == 0) u.global_name = "Member Number " + std::to_string(i);
  return u;
}

// Fills an App as a session would after its lists and some channels have loaded.
inline void fill(App& app, const AccountShape& shape) {
  std::uint64_t next = 1;
  static const char* const words[] = {"general", "random", "announcements", "voice-lounge",
                                      "dev-chat", "memes", "help", "off-topic"};
  for (int u = 0; u < shape.users; ++u) {
    const types::User user = make_user(u);
    // Presence cycles through the first four enum values by index; for example, user 6 gets value
    // 2.
    app.presences[user.id] = static_cast<types::Presence::Value>(u % 4);
    app.remember_user(user);
  }
  int loaded_message_channels = 0;
  for (int g = 0; g < shape.servers; ++g) {
    types::Guild guild;
    guild.id = snowflake(next++);
    guild.name = "Server " + std::to_string(g) + " community";
    std::vector<types::Channel> channels;
    std::string category;
    for (int c = 0; c < shape.channels_per_server; ++c) {
      types::Channel channel;
      channel.id = snowflake(next++);
      channel.guild_id = guild.id;
      channel.position = c;
      // Positions 0, 10, 20, … are categories of type 4, and the channels after each take it as
      // parent. Positions 9, 19, … are type 2, and the rest are type 0.
      if (c % 10 == 0) {
        channel.type = 4;
        channel.name = "Category " + std::to_string(c / 10);
        category = channel.id;
      } else {
        channel.type = (c % 10 == 9) ? 2 : 0;
        channel.name = std::string(words[c % 8]) + "-" + std::to_string(c);
        channel.parent_id = category;
        channel.last_message_id = snowflake(next++);
      }
      channels.push_back(std::move(channel));
    }
    for (const types::Channel& channel : channels) {
      // Text channels get messages in server order until channels_with_messages is reached across
      // all servers. For example, a limit of 20 with 50 channels per server (40 of type 0) is met
      // within the first server.
      if (channel.type != 0 || loaded_message_channels >= shape.channels_with_messages) continue;
      ++loaded_message_channels;
      types::MessageList messages;
      for (int m = 0; m < shape.messages_per_channel; ++m) {
        types::Message message;
        message.id = snowflake(next++);
        message.channel_id = channel.id;
        // Authors cycle through user indices; the guard keeps the modulo from dividing by zero
        // when users is 0.
        message.author = make_user(m % (shape.users > 0 ? shape.users : 1));
        message.content = "a typical chat line of some length, message number " + std::to_string(m);
        message.timestamp = "2024-05-01T10:" + std::to_string(10 + m % 50) + ":00.000000+00:00";
        messages.push_back(std::move(message));
      }
      app.messages_by_channel[channel.id] = std::move(messages);
      app.loaded_channels.insert(channel.id);
    }
    app.channels_by_guild[guild.id] = std::move(channels);
    app.loaded_guilds.insert(guild.id);
    app.guilds.push_back(std::move(guild));
  }
  for (int d = 0; d < shape.direct_messages; ++d) {
    types::Channel channel;
    channel.id = snowflake(next++);
    // Every fifth DM is type 3 with two recipients; the rest are type 1 with one.
    channel.type = d % 5 == 0 ? 3 : 1;
    channel.last_message_id = snowflake(next++);
    channel.recipients = std::vector<types::User>{make_user(d)};
    if (channel.type == 3) channel.recipients->push_back(make_user(d + 1));
    app.dm_channels.push_back(std::move(channel));
  }
}

}  // namespace kestrel::app::bench
