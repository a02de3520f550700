/*
 * Scripts a FakeGateway's replies to the client's frames. Each installer hands the gateway a frame
 * handler that parses the text as JSON, reads its op with op_of, and answers through gateway.send
 * or a close. Replies are op-0 dispatches whose "s" comes from a counter that lives in the
 * handler, so it keeps counting across reconnects while that handler stays installed. Each
 * installer replaces the gateway's single frame handler, so the last one installed is the one that
 * answers.
 */
#include "fake_service/call_answers.hpp"

#include <boost/json.hpp>

namespace kestrel::fake {
namespace {

namespace json = boost::json;

// A dispatch whose payload is already JSON text.
std::string dispatch_text(int sequence, const char* name, const std::string& d) {
  // Joins the pieces as text, escaping nothing, so `name` must need no escaping and `d` must
  // already be valid JSON; for example, 3, "READY" and {} give {"op":0,"s":3,"t":"READY","d":{}}.
  return R"({"op":0,"s":)" + std::to_string(sequence) + R"(,"t":")" + name + R"(","d":)" + d + "}";
}

std::string dispatch(int sequence, const char* name, const json::object& d) {
  return dispatch_text(sequence, name, json::serialize(d));
}

// With no scripted READY, the payload is just a session id and a user built from me_id.
std::string ready_or_minimal(const CallScript& script) {
  if (!script.ready.empty()) return script.ready;
  return json::serialize(json::object{{"session_id", "fake-session"}, {"user", json::object{{"id", script.me_id}, {"username", "me"}}}});
}

// The op of a frame the client sent, or -1 when it is no such frame.
std::int64_t op_of(const json::value& frame) {
  // Text that parses but is not an object, or whose "op" is missing or is not a JSON integer,
  // gives -1, which no caller's op test matches.
  const auto* op = frame.is_object() ? frame.as_object().if_contains("op") : nullptr;
  return op != nullptr && op->is_int64() ? op->get_int64() : -1;
}

// The member's user repeats user_id, so a client that reads either field sees the same
// participant.
json::object voice_state(const std::string& user_id, const std::string& user_name, const json::value& guild_id,
                         const json::value& channel_id, bool muted, bool deafened) {
  return json::object{{"user_id", user_id},
                      {"guild_id", guild_id},
                      {"channel_id", channel_id},
                      {"self_mute", muted},
                      {"self_deaf", deafened},
                      {"member", json::object{{"user", json::object{{"id", user_id}, {"username", user_name}}}}}};
}

}  // namespace

void answer_identify(FakeGateway& gateway, std::string ready) {
  // The counter starts at 0 and is pre-incremented, so the first READY carries "s":1.
  gateway.on_frame([&gateway, ready = std::move(ready), sequence = 0](const std::string& text) mutable {
    boost::system::error_code ec;
    const auto frame = json::parse(text, ec);
    // Unparsable text and every op other than identify (2) are ignored.
    if (!ec && op_of(frame) == 2) gateway.send(dispatch_text(++sequence, "READY", ready));
  });
}

void refuse_identify(FakeGateway& gateway, unsigned short code, std::string reason, bool data_after) {
  gateway.on_frame([&gateway, code, reason = std::move(reason), data_after](const std::string& text) {
    boost::system::error_code ec;
    const auto frame = json::parse(text, ec);
    // Only an identify gets refused; every other frame passes unanswered.
    if (ec || op_of(frame) != 2) return;
    if (data_after) {
      // The text that follows the close is a heartbeat ack (op 11).
      gateway.close_then_send(code, reason, R"({"op":11,"d":null})");
    } else {
      gateway.close(code, reason);
    }
  });
}

void answer_calls(FakeGateway& gateway, CallScript script) {
  // The READY text is fixed once, at install time, from the script as it was passed in.
  gateway.on_frame([&gateway, ready = ready_or_minimal(script), script, sequence = 0](const std::string& text) mutable {
    boost::system::error_code ec;
    const auto frame = json::parse(text, ec);
    if (ec) return;
    const auto op = op_of(frame);
    // The hook runs before any reply is sent, so a test sees the client's frame before the fake
    // answers it.
    if (script.on_frame && (op == 2 || op == 4)) script.on_frame(op, text);
    if (op == 2) {
      gateway.send(dispatch_text(++sequence, "READY", ready));
      return;
    }
    if (op != 4) return;
    // A voice state update whose "d" is missing or is not an object gets no answer.
    const auto* d = frame.as_object().if_contains("d");
    if (d == nullptr || !d->is_object()) return;
    // A missing key becomes JSON null, so the echoed state carries null rather than leaving the
    // key out.
    const json::value guild_id = d->as_object().contains("guild_id") ? d->at("guild_id") : json::value(nullptr);
    const json::value channel_id = d->as_object().contains("channel_id") ? d->at("channel_id") : json::value(nullptr);
    // Only a present value equal to true counts; a missing key reads as not muted.
    const bool muted = d->as_object().contains("self_mute") && d->at("self_mute") == true;
    const bool deafened = d->as_object().contains("self_deaf") && d->at("self_deaf") == true;
    gateway.send(dispatch(++sequence, "VOICE_STATE_UPDATE",
                          voice_state(script.me_id, "me", guild_id, channel_id, muted, deafened)));
    // A null channel means the client left, so only its own state is echoed.
    if (!channel_id.is_string()) return;  // left voice
    // The other participant always shows up unmuted and undeafened, in the same guild and channel.
    gateway.send(dispatch(++sequence, "VOICE_STATE_UPDATE",
                          voice_state(script.other_id, script.other_name, guild_id, channel_id, false, false)));
    // The voice server update comes after both voice states, with a fixed token and the script's
    // endpoint.
    gateway.send(dispatch(++sequence, "VOICE_SERVER_UPDATE",
                          json::object{{"token", "fake-voice-token"},
                                       {"guild_id", guild_id},
                                       {"channel_id", channel_id},
                                       {"endpoint", script.voice_endpoint}}));
  });
}

std::string other_speaking_frame(const CallScript& script, bool speaking) {
  // "speaking" is sent as the integer 1 or 0, and the ssrc is fixed at 99.
  return json::serialize(
      json::object{{"op", 5}, {"d", json::object{{"user_id", script.other_id}, {"speaking", speaking ? 1 : 0}, {"ssrc", 99}}}});
}

}  // namespace kestrel::fake
