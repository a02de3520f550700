/*
 * Turns received Gateway frames into events and into requests for the connection. handle_frame
 * parses a frame with a pruned shape and records its sequence number in the caller's FrameState.
 * For a dispatch it looks the name up in a table, and the matching handler appends GatewayEvents
 * to one list; heartbeat requests and reconnect ops come back as fields of the FrameOutcome.
 * Handlers read through small helpers that turn absent or mistyped members into empty text,
 * nullopt or false, so a malformed payload yields fewer events rather than an error. Voice states,
 * whether alone or nested in server and call payloads, all go through voice_state_events.
 */
#include "gateway/frame_handling.hpp"

#include <array>
#include <string>
#include <utility>

#include "platform/async/beat_period.hpp"
#include "platform/json/lookup.hpp"
#include "platform/json/read.hpp"
#include "types/names.hpp"
#include "types/presence.hpp"
#include "types/record_readers.hpp"

namespace kestrel::gateway {
namespace {

namespace bj = boost::json;
using Events = std::vector<GatewayEvent>;

using json::member;

// Absent keys and values that are not strings both read as the empty text.
std::string text(const bj::value* value) {
  // Callers test .empty() to skip, so an empty string sent by the service is treated the same as a
  // missing key.
  if (value == nullptr || !value->is_string()) return {};
  return std::string(value->get_string());
}

// Unlike text, this keeps a missing or null member apart from an empty string, so callers can tell
// the two cases apart.
std::optional<std::string> optional_text(const bj::value* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return std::string(value->get_string());
}

// True only for a JSON true; a missing member, null, 1 or "true" all read as false.
bool flag(const bj::value* value) { return value != nullptr && value->is_bool() && value->get_bool(); }

const bj::array* array(const bj::value* value) { return value ? value->if_array() : nullptr; }

// A member that exists but is not an object counts as absent, which lets voice_state_events fall
// back from "member"."user" to a top-level "user".
const bj::value* object_member(const bj::value* value, std::string_view key) {
  const auto* found = member(value, key);
  return found && found->is_object() ? found : nullptr;
}

// A user that types::user_from cannot read is dropped, and no event stands in for it.
void push_user(const bj::value& user, Events& out) {
  if (auto read = types::user_from(user)) out.push_back({GatewayEvent::User{std::move(*read)}});
}

// A presence as READY lists them and PRESENCE_UPDATE sends one: "user"."id" and "status".
void push_presence(const bj::value& presence, Events& out) {
  auto user_id = text(member(member(&presence, "user"), "id"));
  // A presence without a user id yields nothing.
  if (user_id.empty()) return;
  const auto* status = member(&presence, "status");
  // A missing or non-string status reads as "offline" before it is converted.
  const auto status_text = status && status->is_string() ? std::string_view(status->get_string())
                                                         : std::string_view("offline");
  out.push_back({GatewayEvent::Presence{std::move(user_id), types::Presence::from_str(status_text)}});
}

void push_voice_state(const bj::value& state, Events& out) {
  // Appends the user event, when there is one, and then the state event, in the order
  // voice_state_events returns them.
  auto events = voice_state_events(state);
  out.insert(out.end(), std::make_move_iterator(events.begin()),
             std::make_move_iterator(events.end()));
}

void ready(const bj::value& d, Events& out) {
  // The Ready event always comes first, even when the session or user id is missing (they are then
  // empty), followed by one Presence for each readable presence entry.
  out.push_back({GatewayEvent::Ready{text(member(&d, "session_id")),
                                     text(member(member(&d, "user"), "id"))}});
  if (const auto* presences = array(member(&d, "presences"))) {
    // A large account's READY lists thousands: growing the list as they come copied every
    // event again at each step, and on fresh pages, which cost more than the reading.
    out.reserve(out.size() + presences->size());
    for (const auto& presence : *presences) push_presence(presence, out);
  }
}

void guild_create(const bj::value& d, Events& out) {
  const auto guild_id = text(member(&d, "id"));
  // The name sits at the top, or (in the newer form) under "properties".
  auto name = text(member(&d, "name"));
  if (name.empty()) name = text(member(member(&d, "properties"), "name"));
  types::cut_name(name);
  // The server event needs both an id and a name that is still non-empty after cut_name; the voice
  // states and members below are emitted even when this event is skipped.
  if (!guild_id.empty() && !name.empty()) out.push_back({GatewayEvent::GuildCreate{{guild_id, std::move(name)}}});
  if (const auto* states = array(member(&d, "voice_states"))) {
    for (const auto& state : *states) {
      // Each state is copied so the server's id can be written into it, replacing any guild_id the
      // state already has; without a server id the copy is passed on unchanged.
      bj::value copy = state;
      if (auto* object = copy.if_object(); object && !guild_id.empty()) {
        (*object)["guild_id"] = guild_id;
      }
      push_voice_state(copy, out);
    }
  }
  if (const auto* members = array(member(&d, "members"))) {
    for (const auto& guild_member : *members) {
      // Members without a "user" member add nothing; only the user is read, and the pruned shape
      // keeps nothing else of a member.
      if (const auto* user = member(&guild_member, "user")) push_user(*user, out);
    }
  }
}

void message_create(const bj::value& d, Events& out) {
  if (auto message = types::message_from(d)) {
    out.push_back({GatewayEvent::MessageCreate{std::move(*message)}});
  }
}

void message_update(const bj::value& d, Events& out) {
  if (auto message = types::message_from(d)) {
    out.push_back({GatewayEvent::MessageUpdate{std::move(*message)}});
  }
}

void message_delete(const bj::value& d, Events& out) {
  auto channel_id = text(member(&d, "channel_id"));
  auto message_id = text(member(&d, "id"));
  // A deletion missing either id is dropped.
  if (channel_id.empty() || message_id.empty()) return;
  out.push_back({GatewayEvent::MessageDelete{std::move(channel_id), std::move(message_id)}});
}

void channel_delete(const bj::value& d, Events& out) {
  auto channel_id = text(member(&d, "id"));
  if (channel_id.empty()) return;
  const auto type = json::non_negative(member(&d, "type"));
  // A type that does not fit a byte, or one that json::non_negative does not return, becomes 0: a
  // type of 300 is sent as 0, the same as an untold one.
  const auto type_number = type && *type <= 255 ? static_cast<std::uint8_t>(*type) : std::uint8_t{0};
  out.push_back({GatewayEvent::ChannelDelete{std::move(channel_id), type_number}});
}

void guild_delete(const bj::value& d, Events& out) {
  auto guild_id = text(member(&d, "id"));
  // A server marked "unavailable": true yields no event; one without the flag, or with false,
  // counts as gone.
  if (guild_id.empty() || flag(member(&d, "unavailable"))) return;
  out.push_back({GatewayEvent::GuildDelete{std::move(guild_id)}});
}

void presence_update(const bj::value& d, Events& out) { push_presence(d, out); }

void voice_state_update(const bj::value& d, Events& out) { push_voice_state(d, out); }

void voice_server_update(const bj::value& d, Events& out) {
  // A call in a direct message has no server: its channel stands in.
  auto server_id = optional_text(member(&d, "guild_id"));
  // Only an absent or non-string guild_id falls back to the channel; an empty guild_id string
  // stays and then fails the check below.
  if (!server_id) server_id = optional_text(member(&d, "channel_id"));
  auto endpoint = text(member(&d, "endpoint"));
  auto token = text(member(&d, "token"));
  // All three values must be present and non-empty, or the update is dropped.
  if (!server_id || server_id->empty() || endpoint.empty() || token.empty()) return;
  out.push_back(
      {GatewayEvent::VoiceServer{std::move(*server_id), std::move(endpoint), std::move(token)}});
}

// Shared by CALL_CREATE and CALL_UPDATE, which differ only in the event type built.
template <class CallEvent>
void call(const bj::value& d, Events& out) {
  auto channel_id = text(member(&d, "channel_id"));
  // Voice states are emitted before the channel check, so a call without a channel id still
  // delivers them.
  if (const auto* states = array(member(&d, "voice_states"))) {
    for (const auto& state : *states) {
      bj::value copy = state;
      if (auto* object = copy.if_object(); object && !channel_id.empty()) {
        const auto* own = object->if_contains("channel_id");
        // The call's channel fills in only states that lack a string channel_id of their own;
        // unlike guild_create, an existing value is kept.
        if (own == nullptr || !own->is_string()) (*object)["channel_id"] = channel_id;
      }
      push_voice_state(copy, out);
    }
  }
  if (channel_id.empty()) return;
  std::vector<std::string> ringing;
  if (const auto* list = array(member(&d, "ringing"))) {
    for (const auto& user_id : *list) {
      // Non-string entries in "ringing" are skipped, and an absent list gives an empty one.
      if (user_id.is_string()) ringing.emplace_back(user_id.get_string());
    }
  }
  out.push_back({CallEvent{std::move(channel_id), std::move(ringing)}});
}

void call_delete(const bj::value& d, Events& out) {
  auto channel_id = text(member(&d, "channel_id"));
  if (!channel_id.empty()) out.push_back({GatewayEvent::CallDelete{std::move(channel_id)}});
}

// What the handlers above look at of the large dispatches, so that the parser builds only that:
// a large account's READY is megabytes of servers, channels and roles the client reads elsewhere.
// Every key a handler looks up must be kept here, or it reads as absent.
constexpr json::KeptKey id_key[]{{"id", &json::whole_value}};
// Keeps only the "id" of a user object, which is all Ready's user and each presence's user are
// read for.
constexpr json::Shape user_id = json::pruned(id_key);
constexpr json::KeptKey presence_keys[]{{"user", &user_id}, {"status", &json::whole_value}};
constexpr json::Shape presence = json::pruned(presence_keys);
// Applies the presence shape to every element of the presences array.
constexpr json::Shape presence_list = json::pruned_elements(&presence);
constexpr json::KeptKey ready_keys[]{
    {"session_id", &json::whole_value}, {"user", &user_id}, {"presences", &presence_list}};
constexpr json::Shape ready_shape = json::pruned(ready_keys);

constexpr json::KeptKey member_keys[]{{"user", &json::whole_value}};
constexpr json::Shape guild_member = json::pruned(member_keys);
constexpr json::Shape member_list = json::pruned_elements(&guild_member);
constexpr json::KeptKey name_key[]{{"name", &json::whole_value}};
constexpr json::Shape guild_properties = json::pruned(name_key);
// "voice_states" stays whole because voice_state_events reads many keys, nested "member"."user"
// among them; each member keeps only its whole "user" for types::user_from.
constexpr json::KeptKey guild_create_keys[]{{"id", &json::whole_value},
                                            {"name", &json::whole_value},
                                            {"properties", &guild_properties},
                                            {"voice_states", &json::whole_value},
                                            {"members", &member_list}};
constexpr json::Shape guild_create_shape = json::pruned(guild_create_keys);

constexpr json::ShapeCase dispatch_shapes[]{{"READY", &ready_shape},
                                            {"GUILD_CREATE", &guild_create_shape}};
// Chooses the shape for "d" by the frame's "t", among the two cases listed above.
constexpr json::Shape payload = json::chosen_by("t", dispatch_shapes);
constexpr json::KeptKey frame_keys[]{{"op", &json::whole_value},
                                     {"s", &json::whole_value},
                                     {"t", &json::whole_value},
                                     {"d", &payload}};
// The top level keeps the four keys that handle_frame reads.
constexpr json::Shape frame_shape = json::pruned(frame_keys);

using Handler = void (*)(const bj::value& d, Events& out);
struct Dispatch {
  std::string_view name;
  Handler handle;
};

// Searched in order by dispatch_events; a name that is not listed yields no events.
constexpr std::array dispatch_table{
    Dispatch{"READY", ready},
    Dispatch{"GUILD_CREATE", guild_create},
    Dispatch{"GUILD_DELETE", guild_delete},
    Dispatch{"CHANNEL_DELETE", channel_delete},
    Dispatch{"MESSAGE_CREATE", message_create},
    Dispatch{"MESSAGE_UPDATE", message_update},
    Dispatch{"MESSAGE_DELETE", message_delete},
    Dispatch{"PRESENCE_UPDATE", presence_update},
    Dispatch{"VOICE_STATE_UPDATE", voice_state_update},
    Dispatch{"VOICE_SERVER_UPDATE", voice_server_update},
    Dispatch{"CALL_CREATE", call<GatewayEvent::CallCreate>},
    Dispatch{"CALL_UPDATE", call<GatewayEvent::CallUpdate>},
    Dispatch{"CALL_DELETE", call_delete},
};

}  // namespace

// Parses without a shape, so the hello is read whole.
Result<bj::value> parse_frame(std::string_view text) { return json::parse(text); }

std::chrono::milliseconds heartbeat_period(const bj::value& hello, std::chrono::milliseconds shortest) {
  const auto ms = json::non_negative(member(member(&hello, "d"), "heartbeat_interval"));
  // 0, like anything unreadable, asks for no period at all and gets the default.
  if (!ms || *ms == 0) return default_heartbeat_period;
  // A positive interval goes to async::beat_period, with `shortest` given as the lower bound.
  return async::beat_period(*ms, shortest);
}

FrameOutcome handle_frame(std::string_view text, FrameState& state) {
  FrameOutcome outcome;
  auto parsed = json::parse(text, frame_shape);
  // A parse failure, like a top-level value that is not an object, returns the empty outcome with
  // the sequence untouched.
  if (!parsed) return outcome;
  auto* frame = parsed->if_object();
  if (frame == nullptr) return outcome;

  // Any op may carry the sequence number. The parser keeps every integer that fits a signed
  // 64-bit number as int64, so other kinds (fractions, huge numbers, null) leave it alone.
  if (const auto* s = frame->if_contains("s"); s && s->is_int64()) {
    // Recorded before the op is examined, so even an unknown or ignored dispatch advances the
    // sequence that the next heartbeat reports.
    state.last_sequence = s->get_int64();
  }

  const auto* op = frame->if_contains("op");
  // A frame without an integer op yields nothing beyond the sequence update above.
  if (op == nullptr || !op->is_int64()) return outcome;
  switch (op->get_int64()) {
    case 0: {
      const auto* name = frame->if_contains("t");
      if (name == nullptr || !name->is_string() || name->get_string().empty()) break;
      // Stands in for a missing "d", so dispatch_events always receives a reference to a value:
      // here, a JSON null.
      static const bj::value absent;
      const auto* d = frame->if_contains("d");
      outcome.events = dispatch_events(name->get_string(), d ? *d : absent);
      break;
    }
    case 1:
      // Only the flag is set; the connection sends the extra heartbeat after it has delivered this
      // frame's events.
      outcome.heartbeat_now = true;
      break;
    case 7:
    case 9:
      // The op number is kept for the error message that ends the connection.
      outcome.reconnect_op = op->get_int64();
      break;
    default:
      break;  // acknowledgements (11) and a repeated hello (10) are not tracked
  }
  return outcome;
}

std::vector<GatewayEvent> dispatch_events(std::string_view name, const bj::value& d) {
  Events out;
  // A linear search in which the first matching name wins, so at most one handler runs.
  for (const auto& dispatch : dispatch_table) {
    if (dispatch.name == name) {
      dispatch.handle(d, out);
      break;
    }
  }
  return out;
}

std::vector<GatewayEvent> voice_state_events(const bj::value& state) {
  Events out;
  auto user_id = text(member(&state, "user_id"));
  if (user_id.empty()) return out;  // also every value that is not an object

  // The user comes from "member"."user" when that is an object, else from a top-level "user"; its
  // event comes before the VoiceState.
  const auto* user = object_member(object_member(&state, "member"), "user");
  if (user == nullptr) user = object_member(&state, "user");
  if (user != nullptr) push_user(*user, out);

  // A missing or non-string channel_id or guild_id becomes nullopt, and each missing flag becomes
  // false.
  out.push_back({GatewayEvent::VoiceState{
      std::move(user_id),
      optional_text(member(&state, "channel_id")),
      optional_text(member(&state, "guild_id")),
      flag(member(&state, "self_mute")),
      flag(member(&state, "self_deaf")),
      flag(member(&state, "self_video")),
      flag(member(&state, "self_stream")),
  }});
  return out;
}

}  // namespace kestrel::gateway
