#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fake_service/fake_service.hpp"
#include "fake_service/message_board.hpp"

namespace kestrel::fake {

// The account's direct messages and groups, described by a JSON array of channel records (each
// with "id", "type" and "recipients": [{"id", "username"}, ...]). Routes, as the service
// answers them:
// - GET /users/@me/channels: the list now;
// - POST /users/@me/channels with {"recipients": [ids]}, two ids or more: a new group (type 3)
//   of those users, its id the next free one from 9000, added to the list, its messages kept by
//   `board`; one id is a direct message's opening, passed on to the routes added before these;
// - PUT /channels/{group}/recipients/{user} with a JSON body: 204 for a user anybody listed or
//   picked knows, 404 "Unknown User" for a listed id `refused_user` (to show one failing);
// - DELETE /channels/{id}: the channel record, and it leaves the list; 404 once gone.
// Routes match whole paths, so the PUT routes cover the users known when a group is made.
class GroupRoutes {
 public:
  GroupRoutes(FakeService& service, MessageBoard& board, const std::string& dms_json, std::string refused_user = {});

  // The ids of the listed channels now.
  std::vector<std::string> channel_ids() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kestrel::fake
