#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_service/fake_service.hpp"

namespace kestrel::fake {

// The fake's answers about other users and about servers beyond their channel lists, described
// by a JSON text (every key optional):
//
//   {"people": {"7": {"username": "ann", "bio": "hi", "mutual_guilds": ["2"], "note": "met at a meetup",
//                     "dm_id": "70"}},
//    "servers": {"2": {"name": "two", "members": 12, "online": 3}},
//    "invites": {"abc": "3"}, "invite_reply": "guild",
//    "forums": {"25": {"search_status": 200, "threads": [...], "archived": [...]}},
//    "new_channel_ids": ["5000", "5001"]}
//
// Routes, each as the service answers it:
// - GET /users/{id}/profile: the person, with a mutual server (and its nick) per listed id;
// - GET and PUT /users/@me/notes/{id}: 404 until a note is there; a PUT stores it;
// - PUT and DELETE /users/@me/relationships/{id}: 204 (a PUT needs {"type": n});
// - POST /users/@me/channels with {"recipients": [id]}: the direct message `dm_id` with them;
// - GET /guilds/{id}: the server, with its counts when the query asks for them;
// - DELETE /users/@me/guilds/{id}: 204, then 404 once left;
// - POST /invites/{code}: the invite with its server; an unknown code is 404 "Unknown Invite".
//   With "invite_reply": "guild_id" the invite names its server by `guild_id` alone, and a
//   GUILD_CREATE of it goes to `gateway` as the reply leaves; "guild_id_only" sends none;
//   GET /guilds/{id} answers an invite's server that is not under "servers" too;
// - POST /guilds/{id}/channels with {"name", "type"}: a new channel, its id the next of
//   `new_channel_ids` (400 when they have run out);
// - GET /channels/{forum}/threads/search: `threads` under `search_status` (default 200);
//   GET /channels/{forum}/threads/archived/public: `archived`.
// Routes match whole paths, so every id must be named in advance. Throws std::exception on a
// text that is not such an object.
class PeopleRoutes {
 public:
  // `gateway` takes the Gateway dispatch frames the routes send (FakeGateway::send).
  PeopleRoutes(FakeService& service, const std::string& config_json, std::function<void(std::string frame)> gateway = {});

  // The channels whose messages someone must serve (a MessageBoard): the people's direct
  // messages and the ids new channels will get.
  std::vector<std::string> message_channels() const;
  // The account's note on the user now, if any.
  std::optional<std::string> note(const std::string& user_id) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kestrel::fake
