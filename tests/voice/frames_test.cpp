/*
 * Checks the voice protocol's pure helpers: outgoing gateway frames built as compact JSON with
 * sorted keys, readers that pull hello, ready, session description, speaking and op fields from
 * parsed JSON, and the IP discovery datagram builder and parser. The readers accept only the JSON
 * type they expect and cut integers to the field's width. Most tests are tables of input and
 * expected value, with SCOPED_TRACE naming the input of a failing row.
 */
#include "voice/frames.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/json/read.hpp"
#include "voice/ip_discovery.hpp"
#include "voice/voice.hpp"

namespace kestrel::voice {
namespace {

using namespace std::chrono_literals;

// Every input below is valid JSON, so the parse result is unwrapped without a check.
boost::json::value parsed(const std::string& text) { return json::parse(text).value(); }

TEST(VoiceFrames, SentFramesAreCompactWithSortedKeys) {
  // The server id holds a quote and the raw token a backslash, so the expected frame shows both
  // escaped. Keys are sorted at each level: d before op, server_id before user_id.
  const VoiceParams params{"g\"1", "u1", "s1", "voice.example:443", R"(to\ken)"};
  EXPECT_EQ(identify_frame(params),
            R"({"d":{"server_id":"g\"1","session_id":"s1","token":"to\\ken","user_id":"u1"},"op":0})");
  EXPECT_EQ(select_protocol_frame("203.0.113.9", 50004, supported_mode),
            R"({"d":{"data":{"address":"203.0.113.9","mode":"aead_xchacha20_poly1305_rtpsize","port":50004},)"
            R"("protocol":"udp"},"op":1})");
  EXPECT_EQ(heartbeat_frame(1), R"({"d":{"seq_ack":0,"t":1},"op":3})");
  EXPECT_EQ(heartbeat_frame(std::numeric_limits<std::uint64_t>::max()),
            R"({"d":{"seq_ack":0,"t":18446744073709551615},"op":3})");
  // speaking is written as the integer 1 or 0, not a JSON boolean, and the ssrc keeps all 32 bits.
  EXPECT_EQ(speaking_frame(true, 4294967295u), R"({"d":{"delay":0,"speaking":1,"ssrc":4294967295},"op":5})");
  EXPECT_EQ(speaking_frame(false, 7), R"({"d":{"delay":0,"speaking":0,"ssrc":7},"op":5})");
}

TEST(VoiceFrames, HeartbeatIntervalReadsAnyNumberAndClampsThePeriod) {
  struct Case {
    const char* hello;
    std::uint64_t ms;
    std::chrono::milliseconds period;
  };
  // Fractions truncate (249.9 reads 249), negatives read 0, and values beyond uint64 saturate at
  // its maximum (1e300). A string, a missing field or a non-object falls back to 13750. The period
  // then floors at 250ms, so 249 and 0 both become 250ms, and caps at 100 years.
  const Case cases[] = {
      {R"({"op":8,"d":{"heartbeat_interval":41250}})", 41250, 41250ms},
      {R"({"d":{"heartbeat_interval":13750.9}})", 13750, 13750ms},
      {R"({"d":{"heartbeat_interval":251}})", 251, 251ms},
      {R"({"d":{"heartbeat_interval":249.9}})", 249, 250ms},
      {R"({"d":{"heartbeat_interval":1}})", 1, 250ms},
      {R"({"d":{"heartbeat_interval":0.5}})", 0, 250ms},
      {R"({"d":{"heartbeat_interval":0}})", 0, 250ms},
      {R"({"d":{"heartbeat_interval":-5}})", 0, 250ms},
      {R"({"d":{"heartbeat_interval":-0.5}})", 0, 250ms},
      {R"({"d":{"heartbeat_interval":18446744073709551615}})", std::numeric_limits<std::uint64_t>::max(),
       std::chrono::hours(24 * 365 * 100)},
      {R"({"d":{"heartbeat_interval":1e300}})", std::numeric_limits<std::uint64_t>::max(),
       std::chrono::hours(24 * 365 * 100)},
      {R"({"d":{"heartbeat_interval":"41250"}})", 13750, 13750ms},
      {R"({"op":8})", 13750, 13750ms},
      {R"([1,2])", 13750, 13750ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hello);
    const auto ms = heartbeat_interval_ms(parsed(c.hello));
    EXPECT_EQ(ms, c.ms);
    EXPECT_EQ(heartbeat_period(ms), c.period);
  }
  // Tests may ask for a shorter floor, never for none.
  EXPECT_EQ(heartbeat_period(60, 1ms), 60ms);
  // Even with interval 0 and a 0ms floor, the period is 1ms.
  EXPECT_EQ(heartbeat_period(0, 0ms), 1ms);
  // The longest period still leaves the clock room for the timer's next two deadlines.
  const auto longest = heartbeat_period(std::numeric_limits<std::uint64_t>::max());
  // Halving int64 max and subtracting the current clock count means that now plus two periods
  // still fits in a signed 64-bit nanosecond count.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::nanoseconds>(longest).count(),
            std::numeric_limits<std::int64_t>::max() / 2 - std::chrono::steady_clock::now().time_since_epoch().count());
}

TEST(VoiceFrames, ReadyTakesLowBitsAndFailsOnTheFirstMissingField) {
  struct Case {
    const char* frame;
    Result<Ready> expected;
  };
  // ssrc 4294967301 is 2^32 + 5 and reads 5, and port 65537 is 2^16 + 1 and reads 1. Non-string
  // modes are dropped, and a modes value that is not an array gives none. Fields are checked in
  // the order ssrc, ip, port, so a row with a bad ip and a bad port names only the ip.
  const Case cases[] = {
      {R"({"op":2,"d":{"ssrc":4294967301,"ip":"10.0.0.1","port":65537,"modes":["a",3,"b"]}})",
       Ready{5, "10.0.0.1", 1, {"a", "b"}}},
      {R"({"op":2,"d":{"ssrc":1,"ip":"h","port":0,"modes":"a"}})", Ready{1, "h", 0, {}}},
      {R"({"op":2,"d":{"ssrc":"7"}})", Error("voice ready: no ssrc")},
      {R"({"op":2,"d":{"ssrc":-1,"ip":"h","port":1}})", Error("voice ready: no ssrc")},
      {R"({"op":2,"d":{"ssrc":1.0,"ip":"h","port":1}})", Error("voice ready: no ssrc")},
      {R"({"op":2,"d":{"ssrc":1,"ip":null,"port":"x"}})", Error("voice ready: no ip")},
      {R"({"op":2,"d":{"ssrc":1,"ip":"h","port":-2}})", Error("voice ready: no port")},
      {R"({"op":2})", Error("voice ready: no ssrc")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    EXPECT_EQ(read_ready(parsed(c.frame)), c.expected);
  }
}

TEST(VoiceFrames, OnlyTheXChaChaModeIsChosen) {
  EXPECT_EQ(pick_mode({"aead_aes256_gcm_rtpsize", "aead_xchacha20_poly1305_rtpsize"}),
            "aead_xchacha20_poly1305_rtpsize");
  EXPECT_EQ(pick_mode({"aead_xchacha20_poly1305_rtpsize", "x"}), "aead_xchacha20_poly1305_rtpsize");
  EXPECT_EQ(pick_mode({"aead_aes256_gcm_rtpsize"}), std::nullopt);
  EXPECT_EQ(pick_mode({}), std::nullopt);
  // Entries are joined with a comma and a space. This is the text the handshake's
  // no-supported-mode error shows.
  EXPECT_EQ(mode_list({"aead_aes256_gcm_rtpsize", "x"}), R"(["aead_aes256_gcm_rtpsize", "x"])");
  EXPECT_EQ(mode_list({}), "[]");
}

TEST(VoiceFrames, SecretKeyTakesLowBytesAndPadsWithZero) {
  // Keys are never copied: the expected ones are Results already, compared as they stand.
  Result<SecretKey> sixteen = SecretKey{};
  // The expected key holds 1 to 16 in its first bytes and zero after them, so a short array is
  // padded.
  for (int i = 0; i < 16; ++i) (*sixteen)[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
  EXPECT_EQ(read_secret_key(parsed(R"({"d":{"secret_key":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]}})")), sixteen);

  Result<SecretKey> mixed = SecretKey{};
  (*mixed)[0] = 44;
  (*mixed)[3] = 255;
  // Only non-negative integers keep their low byte: 300 is 256 + 44, so byte 0 is 44. The string,
  // -1 and 1.5 leave zeros in bytes 1, 2 and 4.
  EXPECT_EQ(read_secret_key(parsed(R"({"d":{"secret_key":[300,"7",-1,255,1.5]}})")), mixed);

  std::string long_key = R"({"d":{"secret_key":[)";
  for (int i = 0; i < 40; ++i) long_key += std::to_string(i + 100) + (i == 39 ? "" : ",");
  const auto key = read_secret_key(parsed(long_key + "]}}"));
  ASSERT_TRUE(key);
  // The 40 entries run from 100 to 139, and those past the key's end are ignored. Index 31 holds
  // entry 31, which is 131.
  EXPECT_EQ((*key)[31], 131);

  EXPECT_EQ(read_secret_key(parsed(R"({"d":{"secret_key":"abc"}})")), Error("voice: missing secret_key"));
  EXPECT_EQ(read_secret_key(parsed(R"({"op":4})")), Error("voice: missing secret_key"));
}

TEST(VoiceFrames, SpeakingNeedsAUserAndAPositiveInteger) {
  struct Case {
    const char* frame;
    std::optional<SpeakingState> expected;
  };
  // speaking is true only for an integer above zero; 1.5, -1, true and a missing field all read
  // false. The user id must be a non-empty string, otherwise no state is read.
  const Case cases[] = {
      {R"({"op":5,"d":{"user_id":"42","speaking":2}})", SpeakingState{"42", true}},
      {R"({"op":5,"d":{"user_id":"42","speaking":0}})", SpeakingState{"42", false}},
      {R"({"op":5,"d":{"user_id":"42","speaking":1.5}})", SpeakingState{"42", false}},
      {R"({"op":5,"d":{"user_id":"42","speaking":-1}})", SpeakingState{"42", false}},
      {R"({"op":5,"d":{"user_id":"42","speaking":true}})", SpeakingState{"42", false}},
      {R"({"op":5,"d":{"user_id":"42"}})", SpeakingState{"42", false}},
      {R"({"op":5,"d":{"speaking":1}})", std::nullopt},
      {R"({"op":5,"d":{"user_id":"","speaking":1}})", std::nullopt},
      {R"({"op":5,"d":{"user_id":42,"speaking":1}})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    EXPECT_EQ(read_speaking(parsed(c.frame)), c.expected);
  }
}

TEST(VoiceFrames, OpIsASignedInteger) {
  // Negative ops are kept, but 2.0, a string or a non-object gives nullopt.
  EXPECT_EQ(frame_op(parsed(R"({"op":13})")), 13);
  EXPECT_EQ(frame_op(parsed(R"({"op":-1})")), -1);
  EXPECT_EQ(frame_op(parsed(R"({"op":2.0})")), std::nullopt);
  EXPECT_EQ(frame_op(parsed(R"({"op":"2"})")), std::nullopt);
  EXPECT_EQ(frame_op(parsed(R"([2])")), std::nullopt);
}

TEST(IpDiscovery, RequestIs74BytesWithTheSsrcBigEndian) {
  const auto request = discovery_request(0x01020304);
  ASSERT_EQ(request.size(), 74u);
  // Bytes 4 to 7 hold the ssrc 0x01020304 most significant byte first, and the other 66 bytes
  // after them are zero.
  const std::uint8_t head[] = {0x00, 0x01, 0x00, 0x46, 0x01, 0x02, 0x03, 0x04};
  EXPECT_TRUE(std::equal(std::begin(head), std::end(head), request.begin()));
  EXPECT_TRUE(std::all_of(request.begin() + 8, request.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(IpDiscovery, AnswerGivesAddressToItsZeroAndTheBigEndianPort) {
  // The address is copied from byte 8. Only answers of 74 bytes or more get the port bytes 0xc3
  // 0x50 at 72 and 73, which read big-endian give 50000.
  auto answer = [](std::string address, std::size_t size) {
    std::vector<std::uint8_t> bytes(size, 0);
    std::copy(address.begin(), address.end(), bytes.begin() + 8);
    if (size >= 74) {
      bytes[72] = 0xc3;
      bytes[73] = 0x50;
    }
    return bytes;
  };
  EXPECT_EQ(read_discovery_answer(answer("198.51.100.7", 74)), (Discovered{"198.51.100.7", 50000}));
  EXPECT_EQ(read_discovery_answer(answer("198.51.100.7", 90)), (Discovered{"198.51.100.7", 50000}));
  // A 64-character address fills bytes 8 to 71 with no zero after it and is still read whole.
  EXPECT_EQ(read_discovery_answer(answer(std::string(64, 'a'), 74)), (Discovered{std::string(64, 'a'), 50000}));
  EXPECT_EQ(read_discovery_answer(answer("1.2.3.4", 73)), Error("ip discovery: short response (73 bytes)"));
  EXPECT_EQ(read_discovery_answer({}), Error("ip discovery: short response (0 bytes)"));
  // 0xff at offset 2 of the address is rejected. The reported position counts from the start of
  // the address, not of the datagram.
  const auto bad = read_discovery_answer(answer("ab\xff", 74));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().outer(), "invalid UTF-8 at byte 2");
}

}  // namespace
}  // namespace kestrel::voice
