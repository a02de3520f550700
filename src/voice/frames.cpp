/*
 * Builds the voice gateway frames this client sends and reads the fields it needs from the frames
 * it receives. Every outgoing frame is an {"op", "d"} object written with sorted keys. Every
 * reader reaches into "d" through chained member lookups, so nothing depends on where a field sits
 * in the received text. Some readers fall back to defaults and others fail, field by field.
 */
#include "voice/frames.hpp"

#include <cmath>
#include <limits>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <fmt/format.h>

#include "platform/async/beat_period.hpp"
#include "platform/json/lookup.hpp"
#include "platform/json/write.hpp"
#include "voice/params.hpp"

namespace kestrel::voice {
namespace {

namespace bj = boost::json;

using json::member;
using json::non_negative;

// Used when the hello has no "heartbeat_interval" or the value is not a number.
constexpr std::uint64_t default_heartbeat_ms = 13750;

std::string frame(int op, bj::object d) {
  return json::write_sorted(bj::object{{"op", op}, {"d", std::move(d)}});
}

const bj::value* data_member(const bj::value& frame, std::string_view key) {
  // Looks up frame."d".key.
  return member(member(&frame, "d"), key);
}

}  // namespace

std::string identify_frame(const VoiceParams& params) {
  return frame(0, bj::object{{"server_id", params.server_id},
                             {"session_id", params.session_id},
                             {"token", params.token},
                             {"user_id", params.user_id}});
}

std::string select_protocol_frame(std::string_view address, std::uint16_t port, std::string_view mode) {
  // Sorted writing puts the nested keys in the order address, mode, port, after "data" and
  // "protocol".
  return frame(1, bj::object{{"protocol", "udp"},
                             {"data", bj::object{{"address", address}, {"mode", mode}, {"port", port}}}});
}

std::string heartbeat_frame(std::uint64_t counter) {
  // "seq_ack" is always 0, and "t" carries the caller's counter.
  return frame(3, bj::object{{"seq_ack", 0}, {"t", counter}});
}

std::string speaking_frame(bool speaking, std::uint32_t ssrc) {
  // The speaking state is sent as the integer 1 or 0, not as a JSON boolean.
  return frame(5, bj::object{{"delay", 0}, {"speaking", speaking ? 1 : 0}, {"ssrc", ssrc}});
}

std::uint64_t heartbeat_interval_ms(const bj::value& hello) {
  const bj::value* interval = data_member(hello, "heartbeat_interval");
  if (interval == nullptr) return default_heartbeat_ms;
  if (interval->is_uint64()) return interval->get_uint64();
  // A negative integer such as -5 gives 0 instead of wrapping to a huge unsigned value.
  if (interval->is_int64()) return interval->get_int64() < 0 ? 0 : static_cast<std::uint64_t>(interval->get_int64());
  if (interval->is_double()) {
    const double ms = interval->get_double();
    // `!(ms > 0)` catches zero, negatives and NaN together.
    if (!(ms > 0)) return 0;
    // 2^64 is exact as a double; anything from it up saturates.
    if (ms >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    // For example, 41250.7 gives 41250.
    return static_cast<std::uint64_t>(ms);  // truncates toward zero
  }
  // Strings, booleans, null, arrays and objects fall back to the default.
  return default_heartbeat_ms;
}

std::chrono::milliseconds heartbeat_period(std::uint64_t interval_ms, std::chrono::milliseconds shortest) {
  return async::beat_period(interval_ms, shortest);
}

Result<Ready> read_ready(const bj::value& frame) {
  Ready ready;
  const auto ssrc = non_negative(data_member(frame, "ssrc"));
  if (!ssrc) return Error("voice ready: no ssrc");
  // The cast keeps the low 32 bits: an ssrc of 4294967297 becomes 1.
  ready.ssrc = static_cast<std::uint32_t>(*ssrc);
  const bj::value* ip = data_member(frame, "ip");
  if (ip == nullptr || !ip->is_string()) return Error("voice ready: no ip");
  ready.ip = std::string(ip->get_string());
  const auto port = non_negative(data_member(frame, "port"));
  if (!port) return Error("voice ready: no port");
  // Likewise, a port of 65537 becomes 1.
  ready.port = static_cast<std::uint16_t>(*port);
  // A missing or non-array "modes" leaves the list empty without failing, and non-string elements
  // are skipped.
  if (const bj::value* modes = data_member(frame, "modes"); modes != nullptr && modes->is_array()) {
    for (const auto& mode : modes->get_array()) {
      if (mode.is_string()) ready.modes.emplace_back(mode.get_string());
    }
  }
  return ready;
}

std::optional<std::string> pick_mode(const std::vector<std::string>& offered) {
  for (const auto& mode : offered) {
    // The first offered entry equal to supported_mode is returned as a copy.
    if (mode == supported_mode) return mode;
  }
  return std::nullopt;
}

std::string mode_list(const std::vector<std::string>& offered) {
  std::string out = "[";
  // Names are written as they are, without escaping: {"a", "b"} gives ["a", "b"], and an empty
  // list gives [].
  for (std::size_t i = 0; i < offered.size(); ++i) out += fmt::format("{}\"{}\"", i == 0 ? "" : ", ", offered[i]);
  return out + "]";
}

Result<SecretKey> read_secret_key(const bj::value& frame) {
  const bj::value* key = data_member(frame, "secret_key");
  if (key == nullptr || !key->is_array()) return Error("voice: missing secret_key");
  SecretKey out{};
  const auto& elements = key->get_array();
  // The loop is bounded by both sizes, so elements past the key's length are ignored. Unreadable
  // elements leave 0 behind; 300 becomes 44.
  for (std::size_t i = 0; i < out.size() && i < elements.size(); ++i) {
    if (auto byte = non_negative(&elements[i])) out[i] = static_cast<std::uint8_t>(*byte & 0xff);
  }
  return out;
}

std::optional<SpeakingState> read_speaking(const bj::value& frame) {
  const bj::value* user = data_member(frame, "user_id");
  if (user == nullptr || !user->is_string() || user->get_string().empty()) return std::nullopt;
  // A missing or non-integer "speaking" counts as 0, meaning not speaking.
  const auto speaking = non_negative(data_member(frame, "speaking"));
  return SpeakingState{std::string(user->get_string()), speaking.value_or(0) != 0};
}

std::optional<std::int64_t> frame_op(const bj::value& frame) {
  const bj::value* op = member(&frame, "op");
  // Only int64 values pass, so a number written as 13.0 gives none.
  if (op == nullptr || !op->is_int64()) return std::nullopt;
  return op->get_int64();
}

}  // namespace kestrel::voice
