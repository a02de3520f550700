/*
 * Builds the fake service's routes about other users and servers from one parsed JSON
 * configuration, registering a handler per path for each person, server, invite and forum named
 * there. Every handler captures a shared_ptr to one State, so the routes stay usable after
 * PeopleRoutes itself is gone. Handlers change only notes, left and new_channel_ids, under State's
 * mutex; people and servers are written only in the constructor. All registration happens in the
 * constructor, and message_channels and note let a test read the same State afterwards.
 */
#include "fake_service/people_routes.hpp"

#include <deque>
#include <map>
#include <mutex>
#include <set>

#include <boost/json.hpp>
#include <fmt/format.h>

namespace kestrel::fake {
namespace json = boost::json;

namespace {

// Prefix of every path registered here.
constexpr const char* api = "/api/v10";

Reply json_reply(unsigned status, const json::value& value) { return Reply::json(status, json::serialize(value)); }

// Error body in the service's shape, an object of message and numeric code, e.g. status 404 with
// {"message":"Unknown User","code":10013}.
Reply error_reply(unsigned status, const char* message, int code) {
  return json_reply(status, json::object{{"message", message}, {"code", code}});
}

// A 204 reply with no body; only status is set and the rest of Reply keeps its defaults.
Reply no_content() {
  Reply reply;
  reply.status = 204;
  return reply;
}

// The body as a JSON object, or none.
std::optional<json::object> object_body(const RecordedRequest& request) {
  // Parses without throwing: malformed text sets error, and valid JSON that is not an object (an
  // array, a string) is refused too, so callers answer 400 either way.
  json::error_code error;
  auto body = json::parse(request.body, error);
  if (error || !body.is_object()) return std::nullopt;
  // Moves the object out of the local parsed value instead of copying it.
  return std::move(body.as_object());
}

// Gives the fallback when the key is missing or holds a non-string; e.g. {"bio": 5} yields the
// fallback.
std::string text_of(const json::object& o, const char* key, std::string fallback = {}) {
  const auto* value = o.if_contains(key);
  return value && value->is_string() ? std::string(value->get_string()) : fallback;
}

// Plain substring test on the whole target, so the order of query parameters doesn't matter.
bool asks_for_counts(const std::string& target) { return target.find("with_counts=true") != std::string::npos; }

}  // namespace

struct PeopleRoutes::State {
  // Guards notes, left and new_channel_ids, the only members handlers change; mutable so const
  // readers such as PeopleRoutes::note can lock it.
  mutable std::mutex mutex;
  json::object people;
  json::object servers;
  // Starts from each person's "note" and is overwritten by PUT.
  std::map<std::string, std::string> notes;
  // Servers already left; a second DELETE for the same id answers 404.
  std::set<std::string> left;
  // Ids handed to created channels, front first, each used once.
  std::deque<std::string> new_channel_ids;
  // The new channel ids followed by each person's dm_id, fixed at construction.
  std::vector<std::string> message_channels;

  // people.at throws for an unknown id, but every caller passes an id taken from the people loop
  // or checked with if_contains first. A missing username becomes "user" plus the id, e.g.
  // "user7".
  json::object user_of(const std::string& id) const {
    const auto& person = people.at(id).as_object();
    return json::object{{"id", id}, {"username", text_of(person, "username", "user" + id)}, {"global_name", nullptr}};
  }

  // The name falls back to the id both when the server is not under servers (an invite's server)
  // and when it has no name. With counts, members and online are copied as given, each only when
  // present: {"members":12} gives approximate_member_count 12 and no presence count.
  json::object server_of(const std::string& id, bool counts) const {
    json::object out{{"id", id}, {"name", id}};
    if (const auto* found = servers.if_contains(id)) {
      const auto& server = found->as_object();
      out["name"] = text_of(server, "name", id);
      if (counts) {
        if (const auto* n = server.if_contains("members")) out["approximate_member_count"] = *n;
        if (const auto* n = server.if_contains("online")) out["approximate_presence_count"] = *n;
      }
    }
    return out;
  }

  // Each mutual_guilds entry becomes {id, nick: null}, keeping the entry's JSON value as the id;
  // bio is empty when absent.
  Reply profile(const std::string& id) const {
    const auto& person = people.at(id).as_object();
    json::array mutual;
    if (const auto* ids = person.if_contains("mutual_guilds")) {
      for (const auto& guild : ids->as_array()) mutual.push_back(json::object{{"id", guild}, {"nick", nullptr}});
    }
    return json_reply(200, json::object{{"user", user_of(id)},
                                        {"user_profile", json::object{{"bio", text_of(person, "bio")}}},
                                        {"mutual_guilds", std::move(mutual)}});
  }

  // Locks because put_note may write the map at the same time; user_id is the fixed "42".
  Reply get_note(const std::string& id) {
    std::lock_guard lock(mutex);
    const auto found = notes.find(id);
    if (found == notes.end()) return error_reply(404, "Unknown User", 10013);
    return json_reply(200, json::object{{"user_id", "42"}, {"note_user_id", id}, {"note", found->second}});
  }

  // The body is checked before the lock is taken, so only the map write is serialized; any string,
  // even an empty one, replaces the stored note.
  Reply put_note(const std::string& id, const RecordedRequest& request) {
    const auto body = object_body(request);
    const auto* note = body ? body->if_contains("note") : nullptr;
    if (!note || !note->is_string()) return error_reply(400, "Invalid Form Body", 50035);
    std::lock_guard lock(mutex);
    notes[id] = std::string(note->get_string());
    return no_content();
  }

  // Needs exactly one recipient, given as a string. An unknown id and a person without dm_id both
  // answer 400 with code 50033. Every call for the same person returns the same channel id.
  Reply open_dm(const RecordedRequest& request) const {
    const auto body = object_body(request);
    const auto* recipients = body ? body->if_contains("recipients") : nullptr;
    if (!recipients || !recipients->is_array() || recipients->as_array().size() != 1 ||
        !recipients->as_array()[0].is_string()) {
      return error_reply(400, "Invalid Form Body", 50035);
    }
    const std::string id(recipients->as_array()[0].get_string());
    const auto* person = people.if_contains(id);
    const std::string dm_id = person ? text_of(person->as_object(), "dm_id") : std::string();
    if (dm_id.empty()) return error_reply(400, "Invalid Recipient(s)", 50033);
    return json_reply(200, json::object{{"id", dm_id}, {"type", 1}, {"last_message_id", nullptr},
                                        {"recipients", json::array{user_of(id)}}});
  }

  Reply leave(const std::string& id) {
    std::lock_guard lock(mutex);
    // insert reports false when the id is already present: the first leave answers 204, every
    // later one 404.
    if (!left.insert(id).second) return error_reply(404, "Unknown Guild", 10004);
    return no_content();
  }

  // The name must be a non-empty string and the type an integer, and the type is echoed back as
  // given. With ids ["5000","5001"], the first create gets 5000, the second 5001, and the third
  // answers 400.
  Reply create_channel(const std::string& guild_id, const RecordedRequest& request) {
    const auto body = object_body(request);
    const auto* type = body ? body->if_contains("type") : nullptr;
    const std::string name = body ? text_of(*body, "name") : std::string();
    if (name.empty() || !type || !type->is_int64()) return error_reply(400, "Invalid Form Body", 50035);
    std::lock_guard lock(mutex);
    if (new_channel_ids.empty()) return error_reply(400, "Maximum number of server channels reached (500)", 30013);
    const std::string id = new_channel_ids.front();
    new_channel_ids.pop_front();
    return json_reply(201, json::object{{"id", id}, {"type", *type}, {"name", name}, {"guild_id", guild_id},
                                        {"position", 0}, {"last_message_id", nullptr}});
  }
};

PeopleRoutes::PeopleRoutes(FakeService& service, const std::string& config_json, std::function<void(std::string frame)> gateway)
    : state_(std::make_shared<State>()) {
  // json::parse and the as_* accessors below throw on malformed text or on a key of the wrong
  // kind.
  const auto config = json::parse(config_json).as_object();
  // Each handler captures a copy of this pointer, which keeps State alive for as long as the
  // service holds that handler.
  auto state = state_;
  if (const auto* people = config.if_contains("people")) state->people = people->as_object();
  if (const auto* servers = config.if_contains("servers")) state->servers = servers->as_object();
  if (const auto* ids = config.if_contains("new_channel_ids")) {
    for (const auto& id : ids->as_array()) state->new_channel_ids.emplace_back(id.as_string());
  }
  // Copied before people are scanned, so the new channel ids come first and the dm ids after them.
  state->message_channels.assign(state->new_channel_ids.begin(), state->new_channel_ids.end());

  for (const auto& [key, value] : state->people) {
    const std::string id(key);
    const auto& person = value.as_object();
    // as_string throws when a note is not a string, unlike text_of, which would fall back.
    if (const auto* note = person.if_contains("note")) state->notes[id] = std::string(note->as_string());
    if (const auto dm = text_of(person, "dm_id"); !dm.empty()) state->message_channels.push_back(dm);
    // The handler captures id by value because key only refers into state->people.
    service.handle("GET", fmt::format("{}/users/{}/profile", api, id), [state, id](const RecordedRequest&) { return state->profile(id); });
    const auto note_path = fmt::format("{}/users/@me/notes/{}", api, id);
    service.handle("GET", note_path, [state, id](const RecordedRequest&) { return state->get_note(id); });
    service.handle("PUT", note_path, [state, id](const RecordedRequest& r) { return state->put_note(id, r); });
    const auto relationship = fmt::format("{}/users/@me/relationships/{}", api, id);
    // Relationship routes keep no state: a PUT only checks that type is an integer, and a DELETE
    // always answers 204.
    service.handle("PUT", relationship, [](const RecordedRequest& r) {
      const auto body = object_body(r);
      const auto* type = body ? body->if_contains("type") : nullptr;
      return type && type->is_int64() ? no_content() : error_reply(400, "Invalid Form Body", 50035);
    });
    service.handle("DELETE", relationship, [](const RecordedRequest&) { return no_content(); });
  }
  service.handle("POST", fmt::format("{}/users/@me/channels", api), [state](const RecordedRequest& r) { return state->open_dm(r); });

  for (const auto& [key, value] : state->servers) {
    const std::string id(key);
    // The counts depend on each request's query, so the reply is built per request instead of
    // being fixed.
    service.handle("GET", fmt::format("{}/guilds/{}", api, id),
                   [state, id](const RecordedRequest& r) { return json_reply(200, state->server_of(id, asks_for_counts(r.target))); });
    service.handle("DELETE", fmt::format("{}/users/@me/guilds/{}", api, id), [state, id](const RecordedRequest&) { return state->leave(id); });
    service.handle("POST", fmt::format("{}/guilds/{}/channels", api, id),
                   [state, id](const RecordedRequest& r) { return state->create_channel(id, r); });
  }

  if (const auto* invites = config.if_contains("invites")) {
    // The default "guild" embeds the whole server object, and any other value names the server by
    // guild_id only.
    const std::string reply_kind = text_of(config, "invite_reply", "guild");
    for (const auto& [code, guild] : invites->as_object()) {
      const std::string code_text(code), guild_id(guild.as_string());
      // An invite's server that is not under servers still gets GET /guilds/{id}, and its name is
      // its id; listed servers already have that route from the loop above.
      if (!state->servers.contains(guild_id)) {
        service.handle("GET", fmt::format("{}/guilds/{}", api, guild_id),
                       [state, guild_id](const RecordedRequest& r) { return json_reply(200, state->server_of(guild_id, asks_for_counts(r.target))); });
      }
      service.handle("POST", fmt::format("{}/invites/{}", api, code_text), [state, code_text, guild_id, reply_kind, gateway](const RecordedRequest&) {
        if (reply_kind == "guild") {
          return json_reply(200, json::object{{"code", code_text}, {"type", 0}, {"guild", state->server_of(guild_id, false)},
                                              {"channel", nullptr}});
        }
        Reply reply = json_reply(200, json::object{{"code", code_text}, {"type", 0}, {"guild_id", guild_id}, {"channel_id", nullptr}});
        // Only "guild_id" sends the event. Other values such as "guild_id_only" give the same
        // reply with no frame, and so does an empty gateway.
        if (reply_kind == "guild_id" && gateway) {
          const auto frame = json::serialize(json::object{{"op", 0}, {"t", "GUILD_CREATE"}, {"s", nullptr}, {"d", state->server_of(guild_id, false)}});
          // The frame is not sent here: copies of gateway and frame are handed to the reply's
          // before_send.
          reply.before_send = [gateway, frame] { gateway(frame); };
        }
        return reply;
      });
    }
  }

  if (const auto* forums = config.if_contains("forums")) {
    for (const auto& [key, value] : forums->as_object()) {
      const auto& forum = value.as_object();
      // search_status defaults to 200; to_number throws if it is not a number that fits an
      // unsigned.
      const auto search_status = forum.contains("search_status") ? forum.at("search_status").to_number<unsigned>() : 200u;
      const json::value active = forum.contains("threads") ? forum.at("threads") : json::array();
      const json::value archived = forum.contains("archived") ? forum.at("archived") : json::array();
      // Both forum replies are fixed values built once. total_results is the length of threads,
      // e.g. 3 for three active threads.
      service.route("GET", fmt::format("{}/channels/{}/threads/search", api, std::string(key)),
                    json_reply(search_status, json::object{{"threads", active}, {"total_results", active.as_array().size()}}));
      service.route("GET", fmt::format("{}/channels/{}/threads/archived/public", api, std::string(key)),
                    json_reply(200, json::object{{"threads", archived}, {"has_more", false}}));
    }
  }
}

// Returns a copy; the list never changes after construction, so no lock is needed.
std::vector<std::string> PeopleRoutes::message_channels() const { return state_->message_channels; }

std::optional<std::string> PeopleRoutes::note(const std::string& user_id) const {
  // Locks because a PUT handler may be writing the map at the same time.
  std::lock_guard lock(state_->mutex);
  const auto found = state_->notes.find(user_id);
  if (found == state_->notes.end()) return std::nullopt;
  return found->second;
}

}  // namespace kestrel::fake
