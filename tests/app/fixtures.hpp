#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

#include "app/app.hpp"

namespace kestrel::app::testing {

inline types::User user(std::string id, std::string username,
                        std::optional<std::string> global_name = std::nullopt) {
  types::User u;
  u.id = std::move(id);
  u.username = std::move(username);
  u.global_name = std::move(global_name);
  return u;
}

// A server channel named after its id, so expected orders read as lists of names.
inline types::Channel channel(std::string id, std::uint8_t type,
                              std::optional<std::int32_t> position = std::nullopt,
                              std::optional<std::string> parent_id = std::nullopt) {
  types::Channel c;
  c.name = id;
  c.id = std::move(id);
  c.type = type;
  c.position = position;
  c.parent_id = std::move(parent_id);
  return c;
}

// A direct message (type 1) with its recipients and last message id.
inline types::Channel dm(std::string id, std::optional<std::string> last_message_id,
                         std::vector<types::User> recipients = {}) {
  types::Channel c;
  c.id = std::move(id);
  c.type = 1;
  c.last_message_id = std::move(last_message_id);
  c.recipients = std::move(recipients);
  return c;
}

inline types::Message message(std::string id, std::string channel_id, types::User author,
                              std::string timestamp = "2024-01-01T00:00:00+00:00") {
  types::Message m;
  m.id = std::move(id);
  m.channel_id = std::move(channel_id);
  m.author = std::move(author);
  m.timestamp = std::move(timestamp);
  return m;
}

// The dispatcher's local copy of an own send, still pending: its id is the nonce it went with.
inline types::Message unsent_copy(std::string nonce, std::string channel_id, types::User author) {
  types::Message m = message(nonce, std::move(channel_id), std::move(author));
  m.nonce = boost::json::value(nonce);
  m.pending = true;
  return m;
}

inline types::Guild guild(std::string id, std::string name) {
  types::Guild g;
  g.id = std::move(id);
  g.name = std::move(name);
  return g;
}

// An App showing server "g1" with this channel list.
inline App app_with_server(std::vector<types::Channel> channels) {
  App app;
  app.guilds.push_back(guild("g1", "Guild"));
  app.channels_by_guild["g1"] = std::move(channels);
  app.selected_guild = 1;
  return app;
}

template <class Refs>
std::vector<std::string> ids(const Refs& refs) {
  std::vector<std::string> out;
  for (const auto& r : refs) {
    if constexpr (std::is_pointer_v<std::decay_t<decltype(r)>>) out.push_back(r->id);
    else out.push_back(r.id);
  }
  return out;
}

}  // namespace kestrel::app::testing
