/*
 * Pins the exact bytes of the outgoing frames. identify_frame, heartbeat_frame and
 * voice_state_frame each give compact JSON with keys in sorted order, so each test can compare
 * whole strings.
 */
#include "gateway/frames.hpp"

#include <gtest/gtest.h>

namespace kestrel::gateway {
namespace {

// The token holds a quote and a backslash, which come out escaped by JSON and are otherwise
// unchanged. Every other field is fixed.
TEST(Frames, IdentifyIsCompactWithSortedKeysAndTheTokenVerbatim) {
  EXPECT_EQ(
      identify_frame(R"(mfa.ab"c\d)"),
      R"({"d":{"capabilities":16381,"compress":false,)"
      R"("presence":{"activities":[],"afk":false,"since":0,"status":"online"},)"
      R"("properties":{"browser":"Chrome","browser_user_agent":"Mozilla/5.0 (X11; Linux x86_64) )"
      R"(AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36",)"
      R"("browser_version":"120.0.0.0","client_build_number":260000,"client_event_source":null,)"
      R"("device":"","os":"Linux","os_version":"","referrer":"","referring_domain":"",)"
      R"("release_channel":"stable","system_locale":"en-US"},"token":"mfa.ab\"c\\d"},"op":2})");
}

TEST(Frames, HeartbeatCarriesTheLastSequenceOrNull) {
  EXPECT_EQ(heartbeat_frame(std::nullopt), R"({"d":null,"op":1})");
  EXPECT_EQ(heartbeat_frame(42), R"({"d":42,"op":1})");
  // The int64 minimum is written as -9223372036854775807 - 1 because 9223372036854775808 does not
  // fit an int64 literal. It must print in full.
  EXPECT_EQ(heartbeat_frame(-9223372036854775807 - 1), R"({"d":-9223372036854775808,"op":1})");
}

// The four values are guild id, channel id, self_mute and self_deaf, in that order. A missing id
// becomes null, and self_video is false in both cases.
TEST(Frames, VoiceStateUpdateNullsWhatIsMissing) {
  EXPECT_EQ(voice_state_frame({"g1", "c1", true, false}),
            R"({"d":{"channel_id":"c1","guild_id":"g1","self_deaf":false,"self_mute":true,)"
            R"("self_video":false},"op":4})");
  EXPECT_EQ(voice_state_frame({std::nullopt, std::nullopt, false, true}),
            R"({"d":{"channel_id":null,"guild_id":null,"self_deaf":true,"self_mute":false,)"
            R"("self_video":false},"op":4})");
}

}  // namespace
}  // namespace kestrel::gateway
