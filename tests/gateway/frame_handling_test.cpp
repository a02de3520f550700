/*
 * Checks how single gateway frames become events and connection signals. handle_frame takes the
 * raw frame text and a FrameState, returns an outcome with the events in order plus the
 * heartbeat_now and reconnect_op signals, and records the last sequence number in the state. A
 * table of dispatch rows pairs each frame with the events it must give, rendered one line each by
 * describe. Further tests cover the sequence rules across frames that share one state, the ops
 * that ask for a heartbeat or a reconnect, and the hello period from parse_frame and
 * heartbeat_period. The last tests cover what parse_frame rejects and voice_state_events on values
 * that are not objects.
 */
#include "gateway/frame_handling.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "describe_event.hpp"

namespace kestrel::gateway {
namespace {

using testing::describe;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// One row of the dispatch table: a name that SCOPED_TRACE prints on failure, the raw frame text,
// and the described events expected in that order. The frame text may be empty, truncated or not
// UTF-8, and an empty events list means the frame must give nothing.
struct DispatchCase {
  const char* name;
  const char* frame;
  std::vector<std::string> events;
};

// Worked readings of the first row: u2's "invisible", u3's numeric status and u4's missing status
// all come out as offline. The user without an id and the user with an empty id give no Presence
// at all. "Ready  " with two spaces is a Ready whose session and user are both empty. The 1e400
// row shows that one unreadable number anywhere, even inside a part that is skipped, makes the
// whole frame give nothing. Null content makes a MESSAGE_CREATE drop, while a deeply nested embed
// does not.
const DispatchCase dispatch_cases[] = {
    {"READY sends Ready, then the presences whose user has an id",
     R"({"op":0,"s":1,"t":"READY","d":{"session_id":"sess","user":{"id":"me","username":"me"},
         "presences":[{"user":{"id":"u1"},"status":"idle"},
                      {"user":{"id":"u2"},"status":"invisible"},
                      {"user":{"username":"no id"},"status":"online"},
                      {"user":{"id":""},"status":"online"},
                      {"user":{"id":"u3"},"status":7},
                      {"user":{"id":"u4"}},
                      {"user":{"id":"u5"},"status":"dnd"}]}})",
     {"Ready sess me", "Presence u1 idle", "Presence u2 offline", "Presence u3 offline",
      "Presence u4 offline", "Presence u5 dnd"}},
    {"READY reads through the servers it skips, however nested or typed",
     R"({"op":0,"t":"READY","d":{"guilds":[{"id":"g","channels":[[[[{"presences":[]}]]]]}],
         "session_id":"sess","user":["me"],"presences":[{"user":["u0"]},{"user":{"id":"u1"}}]}})",
     {"Ready sess ", "Presence u1 offline"}},
    {"READY whose payload comes before its name",
     R"({"op":0,"d":{"session_id":"sess","user":{"id":"me"},"guilds":[{"id":"g"}]},"t":"READY"})",
     {"Ready sess me"}},
    {"a name repeated after the payload dispatches by the last",
     R"({"op":0,"t":"READY","d":{"id":"g1","members":[{"user":{"id":"m1","username":"ann"}}]},
         "t":"GUILD_CREATE"})",
     {"User m1 ann"}},
    {"READY with a number out of range in a skipped server is unreadable",
     R"({"op":0,"t":"READY","d":{"session_id":"sess","guilds":[{"x":1e400}]}})", {}},
    {"READY without its members still sends Ready",
     R"({"op":0,"t":"READY","d":{"presences":{"not":"an array"}}})", {"Ready  "}},
    {"GUILD_CREATE emits voice states (server id forced) before its members",
     R"({"op":0,"t":"GUILD_CREATE","d":{"id":"g1",
         "members":[{"user":{"id":"m1","username":"ann"}},{"user":{"id":7}},{"nick":"x"},
                    {"user":{"id":"m2","username":"bob"}}],
         "voice_states":[{"user_id":"v1","channel_id":"c1","guild_id":"other","self_mute":true,
                          "member":{"user":{"id":"v1","username":"vic"}}},
                         "not an object",
                         {"user_id":"v2","channel_id":null}]}})",
     {"User v1 vic", "VoiceState v1 channel=c1 server=g1 mute", "VoiceState v2 channel=- server=g1",
      "User m1 ann", "User m2 bob"}},
    {"GUILD_CREATE names the server first, from its top or its properties, when it has an id and a name",
     R"({"op":0,"t":"GUILD_CREATE","d":{"id":"g1","name":"one","members":[{"user":{"id":"m1","username":"ann"}}]}})",
     {"GuildCreate g1 one", "User m1 ann"}},
    {"GUILD_CREATE with its name under properties",
     R"({"op":0,"t":"GUILD_CREATE","d":{"id":"g2","properties":{"name":"two","icon":null}}})", {"GuildCreate g2 two"}},
    {"GUILD_CREATE with an empty name or one that is no text names nothing",
     R"({"op":0,"t":"GUILD_CREATE","d":{"id":"g3","name":7,"properties":{"name":""}}})", {}},
    {"GUILD_CREATE without a server id keeps each state's own",
     R"({"op":0,"t":"GUILD_CREATE","d":{"voice_states":[{"user_id":"v1","guild_id":"own"}]}})",
     {"VoiceState v1 channel=- server=own"}},
    {"MESSAGE_CREATE that reads as a message",
     R"({"op":0,"t":"MESSAGE_CREATE","d":{"id":"m1","channel_id":"c1","content":"hi",
         "author":{"id":"u1","username":"ann"},"timestamp":"2024-01-01T00:00:00+00:00",
         "embeds":[{"deep":{"nest":[1,2,3]}}]}})",
     {"MessageCreate m1"}},
    {"MESSAGE_CREATE that does not read is dropped",
     R"({"op":0,"t":"MESSAGE_CREATE","d":{"id":"m1","channel_id":"c1","content":null,
         "author":{"id":"u1","username":"ann"},"timestamp":"2024-01-01T00:00:00+00:00"}})",
     {}},
    {"MESSAGE_UPDATE of a whole message",
     R"({"op":0,"t":"MESSAGE_UPDATE","d":{"id":"m1","channel_id":"c1",
         "author":{"id":"u1","username":"ann"},"timestamp":"2024-01-01T00:00:00+00:00"}})",
     {"MessageUpdate m1"}},
    {"MESSAGE_UPDATE partial (embeds only) is dropped",
     R"({"op":0,"t":"MESSAGE_UPDATE","d":{"id":"m1","channel_id":"c1","embeds":[]}})", {}},
    {"MESSAGE_DELETE", R"({"op":0,"t":"MESSAGE_DELETE","d":{"id":"m1","channel_id":"c1"}})",
     {"MessageDelete c1 m1"}},
    {"MESSAGE_DELETE without channel id",
     R"({"op":0,"t":"MESSAGE_DELETE","d":{"id":"m1"}})", {}},
    {"PRESENCE_UPDATE", R"({"op":0,"t":"PRESENCE_UPDATE","d":{"user":{"id":"u1"},"status":"online"}})",
     {"Presence u1 online"}},
    {"PRESENCE_UPDATE without a user id",
     R"({"op":0,"t":"PRESENCE_UPDATE","d":{"user":{"id":5},"status":"online"}})", {}},
    {"VOICE_STATE_UPDATE with a top-level user and non-boolean flags",
     R"({"op":0,"t":"VOICE_STATE_UPDATE","d":{"user_id":"u1","channel_id":"c1","guild_id":"g1",
         "self_mute":1,"self_deaf":"true","self_video":true,"self_stream":true,
         "member":{"nick":"no user"},"user":{"id":"u1","username":"ann"}}})",
     {"User u1 ann", "VoiceState u1 channel=c1 server=g1 video stream"}},
    {"VOICE_STATE_UPDATE whose user does not read still sends the state",
     R"({"op":0,"t":"VOICE_STATE_UPDATE","d":{"user_id":"u1","user":{"id":"u1"}}})",
     {"VoiceState u1 channel=- server=-"}},
    {"VOICE_STATE_UPDATE without user id",
     R"({"op":0,"t":"VOICE_STATE_UPDATE","d":{"channel_id":"c1","self_mute":true}})", {}},
    {"VOICE_STATE_UPDATE with an empty user id",
     R"({"op":0,"t":"VOICE_STATE_UPDATE","d":{"user_id":"","channel_id":"c1"}})", {}},
    {"VOICE_SERVER_UPDATE of a server",
     R"({"op":0,"t":"VOICE_SERVER_UPDATE","d":{"guild_id":"g1","channel_id":"c1",
         "endpoint":"voice.example:443","token":"vt"}})",
     {"VoiceServer g1 voice.example:443 vt"}},
    {"VOICE_SERVER_UPDATE of a direct-message call takes the channel id",
     R"({"op":0,"t":"VOICE_SERVER_UPDATE","d":{"guild_id":null,"channel_id":"c1",
         "endpoint":"e","token":"vt"}})",
     {"VoiceServer c1 e vt"}},
    {"VOICE_SERVER_UPDATE with an empty guild id does not fall back to the channel",
     R"({"op":0,"t":"VOICE_SERVER_UPDATE","d":{"guild_id":"","channel_id":"c1",
         "endpoint":"e","token":"vt"}})",
     {}},
    {"VOICE_SERVER_UPDATE with an empty endpoint",
     R"({"op":0,"t":"VOICE_SERVER_UPDATE","d":{"guild_id":"g1","endpoint":"","token":"vt"}})", {}},
    {"VOICE_SERVER_UPDATE with a null endpoint",
     R"({"op":0,"t":"VOICE_SERVER_UPDATE","d":{"guild_id":"g1","endpoint":null,"token":"vt"}})", {}},
    {"CALL_CREATE keeps the text ringing ids and fills missing channel ids",
     R"({"op":0,"t":"CALL_CREATE","d":{"channel_id":"c1","ringing":[5,"u1",null,"u2"],
         "voice_states":[{"user_id":"u1"},{"user_id":"u2","channel_id":"elsewhere"},
                         {"user_id":"u3","channel_id":4}]}})",
     {"VoiceState u1 channel=c1 server=-", "VoiceState u2 channel=elsewhere server=-",
      "VoiceState u3 channel=c1 server=-", "CallCreate c1 [u1,u2]"}},
    {"CALL_CREATE with an empty channel id emits only its voice states",
     R"({"op":0,"t":"CALL_CREATE","d":{"channel_id":"","ringing":["u1"],
         "voice_states":[{"user_id":"u1"}]}})",
     {"VoiceState u1 channel=- server=-"}},
    {"CALL_UPDATE whose ringing is not an array",
     R"({"op":0,"t":"CALL_UPDATE","d":{"channel_id":"c1","ringing":"u1"}})", {"CallUpdate c1 []"}},
    {"CALL_DELETE", R"({"op":0,"t":"CALL_DELETE","d":{"channel_id":"c1"}})", {"CallDelete c1"}},
    {"CHANNEL_DELETE with its type",
     R"({"op":0,"t":"CHANNEL_DELETE","d":{"id":"c1","type":3,"guild_id":null}})", {"ChannelDelete c1 type=3"}},
    {"CHANNEL_DELETE with a type out of range",
     R"({"op":0,"t":"CHANNEL_DELETE","d":{"id":"c1","type":300}})", {"ChannelDelete c1 type=0"}},
    {"CHANNEL_DELETE without an id", R"({"op":0,"t":"CHANNEL_DELETE","d":{"type":0}})", {}},
    {"GUILD_DELETE of a server left", R"({"op":0,"t":"GUILD_DELETE","d":{"id":"g1"}})", {"GuildDelete g1"}},
    {"GUILD_DELETE of a server only unavailable is none",
     R"({"op":0,"t":"GUILD_DELETE","d":{"id":"g1","unavailable":true}})", {}},
    {"GUILD_DELETE with unavailable false", R"({"op":0,"t":"GUILD_DELETE","d":{"id":"g1","unavailable":false}})",
     {"GuildDelete g1"}},
    {"CALL_DELETE without channel id", R"({"op":0,"t":"CALL_DELETE","d":{}})", {}},
    {"a dispatch name is compared exactly",
     R"({"op":0,"t":"call_delete","d":{"channel_id":"c1"}})", {}},
    {"an unknown dispatch", R"({"op":0,"t":"TYPING_START","d":{"channel_id":"c1"}})", {}},
    {"a dispatch without a name", R"({"op":0,"d":{"channel_id":"c1"}})", {}},
    {"a dispatch whose d is not an object",
     R"({"op":0,"t":"MESSAGE_DELETE","d":[1,2]})", {}},
    {"a dispatch with d absent", R"({"op":0,"t":"READY"})", {"Ready  "}},
    {"a repeated key reads with the last value",
     R"({"op":0,"t":"CALL_DELETE","d":{"channel_id":"first","channel_id":"last"}})",
     {"CallDelete last"}},
    {"an op given as text is ignored",
     R"({"op":"0","t":"CALL_DELETE","d":{"channel_id":"c1"}})", {}},
    {"a fractional op is ignored", R"({"op":0.0,"t":"CALL_DELETE","d":{"channel_id":"c1"}})", {}},
    {"invalid JSON is ignored", R"({"op":0,"t":"CALL_DELETE","d":{"channel_id":"c1")", {}},
    {"an empty frame is ignored", "", {}},
    {"a frame that is not an object is ignored", R"([0,"CALL_DELETE"])", {}},
    {"text that is not UTF-8 is ignored",
     "{\"op\":0,\"t\":\"CALL_DELETE\",\"d\":{\"channel_id\":\"c\xff\"}}", {}},
};

// Each row gets a fresh FrameState, so no row depends on another. No dispatch row ever sets
// heartbeat_now or reconnect_op, so both are checked beside the events. ElementsAreArray checks
// the order of the events as well as their text.
TEST(FrameHandling, DispatchesGiveTheirEventsInOrder) {
  for (const auto& c : dispatch_cases) {
    SCOPED_TRACE(c.name);
    FrameState state;
    const auto outcome = handle_frame(c.frame, state);
    EXPECT_THAT(describe(outcome.events), ElementsAreArray(c.events));
    EXPECT_FALSE(outcome.heartbeat_now);
    EXPECT_FALSE(outcome.reconnect_op);
  }
}

// A server's name from GUILD_CREATE is cut as the readers cut names and keeps a buffer of its
// cut alone, not the megabyte it was read into.
TEST(FrameHandling, AServersNameIsCutAt256Characters) {
  // The name is 1 << 20 characters, so a cut that only shortened the string in place would leave a
  // capacity near a megabyte and fail the check below.
  const std::string name(std::size_t{1} << 20, 'n');
  FrameState state;
  const auto outcome = handle_frame(R"({"op":0,"t":"GUILD_CREATE","d":{"id":"g1","name":")" + name + R"("}})", state);
  EXPECT_THAT(describe(outcome.events), ElementsAreArray({"GuildCreate g1 " + name.substr(0, 256)}));
  // The ASSERT stops the test before front() and std::get can run on anything but exactly one
  // event. std::get would throw if that event were not a GuildCreate.
  ASSERT_EQ(outcome.events.size(), 1u);
  // A bound of 512 leaves room for the allocator's rounding but not for the original buffer, so
  // the stored name must have its own allocation near 256 characters.
  EXPECT_LT(std::get<GatewayEvent::GuildCreate>(outcome.events.front().kind).guild.name.capacity(), 512u);
}

TEST(FrameHandling, SequenceNumberComesFromAnyOpAndOnlyFromIntegers) {
  struct Step {
    const char* frame;
    std::optional<std::int64_t> after;
  };
  // The steps share one state, so each expected value carries over from the row above. Tracing
  // through: op 11 without s leaves nothing, and 42 is taken. Null, 45000.0, the text "43" and
  // 9223372036854775808 (one past the int64 maximum) all leave 42 in place. A frame with no op or
  // a text op still sets 50 and then 51, and the negative -3 is kept. The int64 maximum is kept,
  // and the truncated last frame leaves it unchanged.
  const Step steps[] = {
      {R"({"op":11})", std::nullopt},
      {R"({"op":0,"s":42,"t":"NOTHING","d":{}})", 42},
      {R"({"op":0,"s":null,"t":"NOTHING","d":{}})", 42},
      {R"({"op":11})", 42},
      {R"({"op":0,"s":45000.0,"t":"NOTHING"})", 42},
      {R"({"op":0,"s":"43","t":"NOTHING"})", 42},
      {R"({"op":0,"s":9223372036854775808})", 42},
      {R"({"s":50})", 50},
      {R"({"op":"weird","s":51})", 51},
      {R"({"op":11,"s":-3})", -3},
      {R"({"op":0,"s":9223372036854775807,"t":"NOTHING"})", 9223372036854775807},
      {R"({"op":0,"s":60)", 9223372036854775807},
  };
  FrameState state;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.frame);
    (void)handle_frame(step.frame, state);
    // last_sequence is compared after every step, not only at the end, so a value that is lost and
    // later restored would still be caught.
    EXPECT_EQ(state.last_sequence, step.after);
  }
}

// Op 1 sets only heartbeat_now, while ops 7 and 9 set only reconnect_op. Every frame in the
// ignored list gives no signal and no event: the hello, the ack, op 3, a negative op, the
// fractional 7.0, a bare number and null.
TEST(FrameHandling, OpsAskForHeartbeatsOrAnEnd) {
  FrameState state;
  const auto heartbeat = handle_frame(R"({"op":1,"d":null})", state);
  EXPECT_TRUE(heartbeat.heartbeat_now);
  EXPECT_FALSE(heartbeat.reconnect_op);

  // reconnect_op holds the op number itself, 7 or 9, rather than a plain flag.
  EXPECT_EQ(handle_frame(R"({"op":7,"d":null})", state).reconnect_op, 7);
  EXPECT_EQ(handle_frame(R"({"op":9,"d":false})", state).reconnect_op, 9);

  for (const char* ignored : {R"({"op":10,"d":{"heartbeat_interval":1}})", R"({"op":11})",
                              R"({"op":3})", R"({"op":-1})", R"({"op":7.0})", "7", "null"}) {
    SCOPED_TRACE(ignored);
    const auto outcome = handle_frame(ignored, state);
    EXPECT_FALSE(outcome.heartbeat_now);
    EXPECT_FALSE(outcome.reconnect_op);
    EXPECT_THAT(outcome.events, IsEmpty());
  }
}

TEST(FrameHandling, HelloGivesThePeriodOrTheDefault) {
  using std::chrono::milliseconds;
  struct Case {
    const char* hello;
    milliseconds period;
  };
  // heartbeat_period reads d.heartbeat_interval without looking at the op, as the op 99 row shows.
  // Values below 250 rise to 250, so 1 and 249 give 250 while 251 stays. Anything that is not a
  // positive integer gives the default: absent, null, -5, 45000.5, 45000.0, text, 0, or a frame
  // that is an array. Integers too large for a period, such as 2^64-1 and the int64 maximum, clamp
  // to max_heartbeat_period.
  const Case cases[] = {
      {R"({"op":10,"d":{"heartbeat_interval":45000}})", milliseconds(45000)},
      {R"({"op":99,"s":3,"d":{"heartbeat_interval":1}})", milliseconds(250)},
      {R"({"op":10,"d":{"heartbeat_interval":249}})", milliseconds(250)},
      {R"({"op":10,"d":{"heartbeat_interval":251}})", milliseconds(251)},
      {R"({"op":10})", default_heartbeat_period},
      {R"({"op":10,"d":null})", default_heartbeat_period},
      {R"({"op":10,"d":{"heartbeat_interval":-5}})", default_heartbeat_period},
      {R"({"op":10,"d":{"heartbeat_interval":45000.5}})", default_heartbeat_period},
      {R"({"op":10,"d":{"heartbeat_interval":45000.0}})", default_heartbeat_period},
      {R"({"op":10,"d":{"heartbeat_interval":"45000"}})", default_heartbeat_period},
      {R"({"op":10,"d":{"heartbeat_interval":0}})", default_heartbeat_period},
      {R"([{"heartbeat_interval":45000}])", default_heartbeat_period},
      {R"({"op":10,"d":{"heartbeat_interval":18446744073709551615}})", max_heartbeat_period},
      {R"({"op":10,"d":{"heartbeat_interval":9223372036854775807}})", max_heartbeat_period},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hello);
    auto hello = parse_frame(c.hello);
    // The array row must still parse, so parse_frame accepts any JSON text, and only
    // heartbeat_period rejects values that are not objects.
    ASSERT_TRUE(hello);
    EXPECT_EQ(heartbeat_period(*hello), c.period);
  }
  // The floor is a seam for tests, the same rule as the voice gateway's.
  EXPECT_EQ(heartbeat_period(*parse_frame(R"({"d":{"heartbeat_interval":40}})"), milliseconds(1)), milliseconds(40));
}

TEST(FrameHandling, ParseFrameRejectsWhatIsNotJsonText) {
  // The rows rejected here are empty text, a truncated object, plain words, a string ending in an
  // incomplete UTF-8 sequence, and two JSON values in a row.
  for (const char* bad : {"", "{", "not json", "{\"a\":\"\xc3\"}", "{} {}"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_frame(bad));
  }
  // A large account's READY nests deeper than a default parser allows.
  std::string deep = R"({"op":0,"t":"X","d":)";
  // Sixty nested arrays inside the outer object give a depth above 60, which parse_frame must
  // still accept.
  for (int i = 0; i < 60; ++i) deep += "[";
  for (int i = 0; i < 60; ++i) deep += "]";
  deep += "}";
  EXPECT_TRUE(parse_frame(deep));
}

TEST(FrameHandling, VoiceStateValuesThatAreNotObjectsGiveNothing) {
  // Null, an array, a string, and an object whose user_id is a number all give an empty event
  // list.
  for (const char* value : {"null", "[]", "\"u1\"", "{\"user_id\":5}"}) {
    SCOPED_TRACE(value);
    EXPECT_THAT(voice_state_events(*parse_frame(value)), IsEmpty());
  }
}

}  // namespace
}  // namespace kestrel::gateway
