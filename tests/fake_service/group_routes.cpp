/*
 * Keeps the account's direct-message and group channel list, plus every user those channels name,
 * in a State that is shared with the handlers it registers on a FakeService. The constructor loads
 * the JSON array, registers GET and POST on /users/@me/channels, and lays DELETE and PUT-recipient
 * routes for each listed channel. A POST naming two or more recipients creates a group, and the
 * routes for that group are laid from the reply's before_send hook. The handlers hold the State by
 * shared_ptr, so it lives as long as the service keeps them, and its mutex guards the channels,
 * the users and next_id.
 */
#include "fake_service/group_routes.hpp"

#include <algorithm>
#include <map>
#include <mutex>

#include <boost/json.hpp>
#include <fmt/format.h>

namespace kestrel::fake {
namespace json = boost::json;

namespace {

constexpr const char* api = "/api/v10";
constexpr int group_type = 3;

Reply json_reply(unsigned status, const json::value& value) { return Reply::json(status, json::serialize(value)); }

Reply unknown(const char* what, int code) {
  return json_reply(404, json::object{{"message", fmt::format("Unknown {}", what)}, {"code", code}});
}

}  // namespace

struct GroupRoutes::State {
  FakeService& service;
  MessageBoard& board;
  std::string refused_user;
  mutable std::mutex mutex;
  std::vector<json::object> channels;
  std::map<std::string, json::object> users;  // everyone a listed channel names
  std::uint64_t next_id = 9000;

  State(FakeService& s, MessageBoard& b) : service(s), board(b) {}

  void learn_users(const json::object& channel) {
    // A channel without a "recipients" array teaches nothing; a user listed twice keeps the record
    // seen last.
    if (const auto* recipients = channel.if_contains("recipients"); recipients && recipients->is_array()) {
      for (const auto& user : recipients->as_array()) users[std::string(user.at("id").as_string())] = user.as_object();
    }
  }

  Reply list() const {
    std::lock_guard lock(mutex);
    json::array out;
    for (const auto& channel : channels) out.push_back(channel);
    return json_reply(200, out);
  }

  // Only under the service's routes lock, so the new routes are laid down once the reply goes.
  Reply create(const std::shared_ptr<State>& self, const RecordedRequest& request) {
    json::error_code error;
    const auto body = json::parse(request.body, error);
    // A body that is not JSON, is not an object or has no "recipients" gets the 400 below.
    const auto* ids = !error && body.is_object() ? body.as_object().if_contains("recipients") : nullptr;
    if (!ids || !ids->is_array() || ids->as_array().empty()) {
      return json_reply(400, json::object{{"message", "Invalid Form Body"}, {"code", 50035}});
    }
    if (ids->as_array().size() == 1) {
      // One recipient opens a direct message: the people routes' to answer.
      Reply other;
      // With pass set, the service asks the next older route, so this reply's status and body are
      // never sent.
      other.pass = true;
      return other;
    }
    json::object channel;
    {
      std::lock_guard lock(mutex);
      json::array recipients;
      for (const auto& id : ids->as_array()) {
        // A recipient id that is not a string is stored under the empty id.
        const std::string user_id(id.is_string() ? id.as_string() : "");
        const auto known = users.find(user_id);
        // An id nobody listed becomes a user whose username is its id and is remembered, so
        // lay_routes gives it a PUT route too.
        if (known == users.end()) users[user_id] = json::object{{"id", user_id}, {"username", user_id}};
        recipients.push_back(users[user_id]);
      }
      // Skips ids already taken by listed channels: with 9000 and 9001 listed and next_id at 9000,
      // the group gets 9002 and next_id moves to 9003.
      while (std::any_of(channels.begin(), channels.end(), [&](const auto& c) { return c.at("id").as_string() == std::to_string(next_id); }))
        ++next_id;
      channel = json::object{{"id", std::to_string(next_id++)}, {"type", group_type}, {"name", nullptr},
                             {"recipients", std::move(recipients)}, {"last_message_id", nullptr}};
      channels.push_back(channel);
    }
    Reply reply = json_reply(200, channel);
    reply.before_send = [self, id = std::string(channel.at("id").as_string())] { self->lay_routes(self, id); };
    return reply;
  }

  Reply add(const std::string& channel_id, const std::string& user_id, const RecordedRequest& request) {
    json::error_code error;
    // The body only has to parse; its content is not read.
    json::parse(request.body, error);
    if (error) return json_reply(400, json::object{{"message", "Invalid Form Body"}, {"code", 50035}});
    // Checked before the channel is looked up, so the refused user gets "Unknown User" even for a
    // channel that is gone.
    if (user_id == refused_user) return unknown("User", 10013);
    std::lock_guard lock(mutex);
    const auto channel = std::find_if(channels.begin(), channels.end(), [&](const auto& c) { return c.at("id").as_string() == channel_id; });
    if (channel == channels.end()) return unknown("Channel", 10003);
    auto& recipients = (*channel)["recipients"].as_array();
    // Adding a user who is already a member changes nothing and still answers 204.
    if (std::none_of(recipients.begin(), recipients.end(), [&](const auto& u) { return u.at("id").as_string() == user_id; })) {
      const auto known = users.find(user_id);
      recipients.push_back(known != users.end() ? known->second : json::object{{"id", user_id}, {"username", user_id}});
    }
    Reply reply;
    reply.status = 204;
    return reply;
  }

  Reply close(const std::string& channel_id) {
    std::lock_guard lock(mutex);
    const auto channel = std::find_if(channels.begin(), channels.end(), [&](const auto& c) { return c.at("id").as_string() == channel_id; });
    if (channel == channels.end()) return unknown("Channel", 10003);
    // Copied before erase, because the iterator is no longer valid once the record is removed.
    const json::object gone = *channel;
    channels.erase(channel);
    // The DELETE route stays registered, so a second DELETE finds no channel and answers 404 with
    // code 10003.
    return json_reply(200, gone);
  }

  // Outside the routes lock: the service's own calls take it.
  void lay_routes(const std::shared_ptr<State>& self, const std::string& channel_id) {
    std::vector<std::string> user_ids;
    {
      std::lock_guard lock(mutex);
      // The ids are copied under the State's mutex and the routes are registered after it is
      // released; users learned later get no PUT route on this channel.
      for (const auto& [id, user] : users) user_ids.push_back(id);
    }
    const auto path = fmt::format("{}/channels/{}", api, channel_id);
    service.handle("DELETE", path, [self, channel_id](const RecordedRequest&) { return self->close(channel_id); });
    for (const auto& user_id : user_ids) {
      service.handle("PUT", fmt::format("{}/recipients/{}", path, user_id),
                     [self, channel_id, user_id](const RecordedRequest& r) { return self->add(channel_id, user_id, r); });
    }
    board.add_channel(channel_id, {});
  }
};

GroupRoutes::GroupRoutes(FakeService& service, MessageBoard& board, const std::string& dms_json, std::string refused_user)
    : state_(std::make_shared<State>(service, board)) {
  state_->refused_user = std::move(refused_user);
  // Throws if dms_json is not valid JSON or is not an array, and each element must be an object.
  const json::value listed = json::parse(dms_json);
  for (const auto& channel : listed.as_array()) {
    state_->channels.push_back(channel.as_object());
    state_->learn_users(channel.as_object());
  }
  auto state = state_;
  const auto path = fmt::format("{}/users/@me/channels", api);
  service.handle("GET", path, [state](const RecordedRequest&) { return state->list(); });
  service.handle("POST", path, [state](const RecordedRequest& r) { return state->create(state, r); });
  // Laid only after both list routes are registered and every listed channel is stored.
  for (const auto& id : channel_ids()) state_->lay_routes(state_, id);
}

std::vector<std::string> GroupRoutes::channel_ids() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> out;
  for (const auto& channel : state_->channels) out.emplace_back(channel.at("id").as_string());
  return out;
}

}  // namespace kestrel::fake
