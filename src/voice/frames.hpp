#pragma once

// The voice gateway's JSON frames: the four this client writes, and the readers of the fields it
// takes from the frames it receives. Every reader looks fields up by key; a missing key, or a
// value of another kind, is what each reader says it is.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "platform/async/beat_period.hpp"
#include "platform/error/result.hpp"
#include "voice/rtp_packet.hpp"

namespace kestrel::voice {

struct VoiceParams;

// The only encryption mode this client speaks.
inline constexpr std::string_view supported_mode = "aead_xchacha20_poly1305_rtpsize";

// Frames sent: compact JSON, the keys of every object in ascending byte order.
std::string identify_frame(const VoiceParams& params);                                   // op 0
std::string select_protocol_frame(std::string_view address, std::uint16_t port, std::string_view mode);  // op 1
std::string heartbeat_frame(std::uint64_t counter);                                      // op 3
std::string speaking_frame(bool speaking, std::uint32_t ssrc);                           // op 5

// The hello's "d"."heartbeat_interval" in whole milliseconds: any JSON number, cut toward zero,
// negatives giving 0 and numbers past the unsigned 64-bit range its largest value; anything
// else, or its absence, gives 13750.
std::uint64_t heartbeat_interval_ms(const boost::json::value& hello);
// The period the heartbeat timer runs at: `async::beat_period`, at least `shortest`.
std::chrono::milliseconds heartbeat_period(std::uint64_t interval_ms,
                                           std::chrono::milliseconds shortest = async::shortest_beat);

// What the ready frame (op 2) tells: the call's SSRC, the voice server's UDP address and the
// offered encryption modes (only the string elements of "modes", in order).
struct Ready {
  std::uint32_t ssrc = 0;
  std::string ip;
  std::uint16_t port = 0;
  std::vector<std::string> modes;
  friend bool operator==(const Ready&, const Ready&) = default;
};
// Fails with "voice ready: no ssrc", "no ip" or "no port", the first that is missing or not a
// non-negative integer (ssrc, port: their low 32 and 16 bits) or a string (ip).
Result<Ready> read_ready(const boost::json::value& frame);

// The supported mode when it is offered.
std::optional<std::string> pick_mode(const std::vector<std::string>& offered);
// The offered names as ["a", "b"], for the error that none of them is supported.
std::string mode_list(const std::vector<std::string>& offered);

// The session description's (op 4) "secret_key": byte i is element i's low 8 bits when it is a
// non-negative integer, 0 otherwise or when the array is shorter; "voice: missing secret_key"
// when it is not an array.
Result<SecretKey> read_secret_key(const boost::json::value& frame);

// A participant's speaking state from an op 5 frame: none when "d"."user_id" is not a non-empty
// string; speaking when "d"."speaking" is a positive integer.
struct SpeakingState {
  std::string user_id;
  bool speaking = false;
  friend bool operator==(const SpeakingState&, const SpeakingState&) = default;
};
std::optional<SpeakingState> read_speaking(const boost::json::value& frame);

// The frame's "op" when it is an integer that fits a signed 64-bit number.
std::optional<std::int64_t> frame_op(const boost::json::value& frame);

}  // namespace kestrel::voice
