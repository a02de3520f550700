/*
 * Runs the voice handshake coroutine over loopback against an in-process FakeVoice server. The
 * client runs on an IoThread while the test thread scripts the server's part, and the outcome is
 * copied into plain values before the loop shuts down. The success path checks the frames and the
 * discovery datagram the client sent. Table cases drive each step to its own failure text, and a
 * silent server drives each step to a timeout. Recorded message streams are fed straight to
 * read_hello and next_op to check how a close ends the wait.
 */
#include "voice/handshake.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <fmt/format.h>

#include "fake_service/fake_voice.hpp"
#include "io_thread.hpp"
#include "message_records.hpp"
#include "platform/json/read.hpp"
#include "support/data_file.hpp"
#include "voice/voice.hpp"

namespace kestrel::voice {
namespace {

using namespace std::chrono_literals;
using fake::FakeVoice;

const VoiceParams params{"g1", "u1", "s1", "voice.example:443", "tok"};

// The default limits: a handshake that should succeed never races a short timer on a busy
// machine. The tests of a limit shorten that one alone.
Dial dial_to(const FakeVoice& fake) { return Dial{fake.host(), net::TlsContext::with_roots(fake.ca_pem()).value()}; }

// The handshake's outcome reduced to what outlives the loop it ran on: the connections close
// with the loop.
struct Shaken {
  std::chrono::milliseconds heartbeat{};
  std::uint32_t ssrc = 0;
  std::string mode;
  SecretKey key{};
  // The ports are read from the UDP socket inside the coroutine, while it is still open.
  // local_port is the port the select frame must carry.
  std::uint16_t local_port = 0;
  std::uint16_t remote_port = 0;
};
struct Outcome {
  Result<Shaken> handshake;
};

// On failure, the error is passed through unchanged. On success, only the fields a test checks are
// kept, and the key is moved rather than copied.
async::awaitable<Outcome> shake(Dial dial) {
  auto shaken = co_await handshake(params, dial);
  if (!shaken) co_return Outcome{std::move(shaken).error()};
  co_return Outcome{Shaken{shaken->heartbeat, shaken->ssrc, shaken->mode, std::move(shaken->key),
                           shaken->socket->local_endpoint().port(), shaken->socket->remote_endpoint().port()}};
}

// Runs a handshake against `fake`; `script` plays the voice server's part meanwhile.
Outcome run(FakeVoice& fake, const std::function<void(FakeVoice&)>& script = {},
            std::chrono::milliseconds discovery_limit = voice::discovery_limit) {
  Dial dial = dial_to(fake);
  dial.discovery_limit = discovery_limit;
  testing::IoThread client;
  auto outcome = client.start(shake(std::move(dial)));
  // The script runs on the test thread while the handshake runs on the client loop, so the script
  // must wait for the client's frames itself.
  if (script) script(fake);
  // A stuck handshake throws after 10 seconds instead of blocking. Leaving run destroys the
  // IoThread, which stops its loop.
  if (outcome.wait_for(10s) != std::future_status::ready) throw std::runtime_error("handshake hangs");
  return outcome.get();
}

std::vector<std::string> texts(const FakeVoice& fake) {
  std::vector<std::string> out;
  for (const auto& frame : fake.ws().frames()) out.push_back(frame.text);
  return out;
}

TEST(VoiceHandshake, EndpointHostDropsThePort) {
  EXPECT_EQ(endpoint_host("c-fra05.voice.example:443"), "c-fra05.voice.example");
  EXPECT_EQ(endpoint_host("c-fra05.voice.example"), "c-fra05.voice.example");
  // Everything from the first colon on is dropped, including a second colon and what follows it.
  EXPECT_EQ(endpoint_host("host:80:x"), "host");
}

TEST(VoiceHandshake, SendsIdentifyDiscoversAndSelectsAndTakesTheKey) {
  FakeVoice fake;
  auto outcome = run(fake);
  ASSERT_TRUE(outcome.handshake) << outcome.handshake.error().chain();
  const Shaken& hs = *outcome.handshake;
  EXPECT_EQ(hs.ssrc, 7u);
  EXPECT_EQ(hs.mode, "aead_xchacha20_poly1305_rtpsize");
  EXPECT_EQ(hs.heartbeat, 41250ms);
  EXPECT_EQ(std::vector<std::uint8_t>(hs.key.begin(), hs.key.end()), FakeVoice::secret_key());
  EXPECT_EQ(hs.remote_port, fake.udp_port());
  EXPECT_EQ(fake.ws().handshake_target(), "/?v=8");

  // Exactly two frames arrive, identify and then select. The select frame carries the discovered
  // address and the client socket's own port.
  EXPECT_THAT(texts(fake),
              ::testing::ElementsAre(
                  R"({"d":{"server_id":"g1","session_id":"s1","token":"tok","user_id":"u1"},"op":0})",
                  fmt::format(R"({{"d":{{"data":{{"address":"127.0.0.1","mode":"aead_xchacha20_poly1305_rtpsize",)"
                              R"("port":{}}},"protocol":"udp"}},"op":1}})",
                              hs.local_port)));
  const auto datagrams = fake.datagrams();
  ASSERT_EQ(datagrams.size(), 1u);
  // This is discovery_request(7): the header bytes from the frames test, with ssrc 7 in the low
  // byte of its big-endian field.
  std::vector<std::uint8_t> request(74, 0);
  request[1] = 1;
  request[3] = 70;
  request[7] = 7;
  EXPECT_EQ(datagrams[0].bytes, request);
}

TEST(VoiceHandshake, AnAddressFillingItsFieldIsTakenWhole) {
  FakeVoice::Options options;
  options.discovery = FakeVoice::Discovery::without_zero;
  FakeVoice fake(options);
  auto outcome = run(fake);
  ASSERT_TRUE(outcome.handshake) << outcome.handshake.error().chain();
  ASSERT_EQ(fake.ws().frames().size(), 2u);
  EXPECT_THAT(fake.ws().frames()[1].text, ::testing::HasSubstr(R"("address":")" + std::string(64, 'h') + "\""));
}

TEST(VoiceHandshake, FramesOfOtherKindsAreSkippedWhileWaiting) {
  FakeVoice::Options options;
  // An empty ready keeps the fake from sending one, so the script below supplies it after the
  // noise.
  options.ready = "";
  FakeVoice fake(options);
  auto outcome = run(fake, [](FakeVoice& f) {
    ASSERT_TRUE(f.ws().wait_for_frames(1));
    // A repeated hello, an op 6, a binary frame, an empty text and an op of 2.0 are each passed
    // over while the client waits. The ready that follows gives ssrc 9.
    f.ws().send(R"({"op":8,"d":{"heartbeat_interval":1}})");
    f.ws().send(R"({"op":6,"d":{"t":0}})");
    f.ws().send("\xff\xfe", true);
    f.ws().send("");
    f.ws().send(R"({"op":2.0,"d":{}})");
    f.ws().send(fmt::format(R"({{"op":2,"d":{{"ssrc":9,"ip":"127.0.0.1","port":{},"modes":["aead_xchacha20_poly1305_rtpsize"]}}}})",
                            f.udp_port()));
  });
  ASSERT_TRUE(outcome.handshake) << outcome.handshake.error().chain();
  EXPECT_EQ(outcome.handshake->ssrc, 9u);
}

// Expected texts for bad JSON come from the same parser, so the cases do not depend on its
// wording.
std::string not_json_error(std::string_view text) { return json::parse(text).error().outer(); }

TEST(VoiceHandshake, EveryStepFailsWithItsOwnText) {
  struct Case {
    const char* name;
    std::function<void(FakeVoice::Options&)> setup;
    std::function<void(FakeVoice&)> script;
    std::string expected;
    std::chrono::milliseconds discovery_limit = voice::discovery_limit;  // shortened where it is waited out
  };
  auto ready = [](std::string d) { return fmt::format(R"({{"op":2,"d":{}}})", d); };
  // Returns a script that waits until the client has sent `frames` frames, then closes with code
  // 1000 and the given reason.
  auto close_after = [](std::size_t frames, std::string reason) {
    return [frames, reason](FakeVoice& f) {
      ASSERT_TRUE(f.ws().wait_for_frames(frames));
      f.ws().close(1000, reason);
    };
  };
  // A ready without modes is listed as []. A close reason shaped like an op 4 frame must be
  // reported rather than read. The silent discovery case shortens its limit to 300ms so the wait
  // is brief.
  const Case cases[] = {
      {"hello is not JSON", [](auto& o) { o.hello = "hello"; }, {}, not_json_error("hello")},
      {"a close without reason in place of the hello", [](auto& o) { o.hello = ""; },
       [](FakeVoice& f) {
         while (f.ws().connections() == 0) std::this_thread::sleep_for(5ms);
         // A close without a reason leaves only the code in the text, with no trailing space.
         f.ws().close(4006);
       },
       "voice: connection closed: 4006"},
      {"a close in place of the hello", [](auto& o) { o.hello = ""; },
       [](FakeVoice& f) {
         while (f.ws().connections() == 0) std::this_thread::sleep_for(5ms);
         f.ws().close(4004, "Authentication failed.");
       },
       "voice: connection closed: 4004 Authentication failed."},
      {"ready's ssrc is a string", [&](auto& o) { o.ready = ready(R"({"ssrc":"7"})"); }, {}, "voice ready: no ssrc"},
      {"ready without ip", [&](auto& o) { o.ready = ready(R"({"ssrc":7,"port":1})"); }, {}, "voice ready: no ip"},
      {"ready without port", [&](auto& o) { o.ready = ready(R"({"ssrc":7,"ip":"127.0.0.1"})"); }, {},
       "voice ready: no port"},
      {"only the AES mode", [](auto& o) { o.modes = {"aead_aes256_gcm_rtpsize"}; }, {},
       R"(voice: no supported mode in ["aead_aes256_gcm_rtpsize"])"},
      {"no modes", [&](auto& o) { o.ready = ready(R"({"ssrc":7,"ip":"127.0.0.1","port":9})"); }, {},
       "voice: no supported mode in []"},
      {"a close before ready", [](auto& o) { o.ready = ""; }, close_after(1, ""), "voice: connection closed: 1000"},
      {"a close before the description", [](auto& o) { o.description = ""; }, close_after(2, "bye"),
       "voice: connection closed: 1000 bye"},
      {"a close whose reason is the frame waited for", [](auto& o) { o.description = ""; },
       close_after(2, R"({"op":4,"d":{"secret_key":[1,2,3]}})"),
       R"(voice: connection closed: 1000 {"op":4,"d":{"secret_key":[1,2,3]}})"},
      {"text that is not JSON while waiting", [](auto& o) { o.ready = ""; },
       [](FakeVoice& f) {
         // Unlike an empty text, text that does not parse fails the handshake with the parser's
         // own error.
         ASSERT_TRUE(f.ws().wait_for_frames(1));
         f.ws().send("{op");
       },
       not_json_error("{op")},
      {"no discovery answer", [](auto& o) { o.discovery = FakeVoice::Discovery::silent; }, {},
       "ip discovery timed out", 300ms},
      {"short discovery answer", [](auto& o) { o.discovery = FakeVoice::Discovery::short_answer; }, {},
       "ip discovery: short response (73 bytes)"},
      {"description without key", [](auto& o) { o.description = R"({"op":4,"d":{"mode":"x"}})"; }, {},
       "voice: missing secret_key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeVoice::Options options;
    c.setup(options);
    FakeVoice fake(options);
    auto outcome = run(fake, c.script, c.discovery_limit);
    ASSERT_FALSE(outcome.handshake);
    EXPECT_EQ(outcome.handshake.error().outer(), c.expected);
  }
}

// A server that stops answering is left at whichever step it stops, after that step's limit.
TEST(VoiceHandshake, AServerThatStopsAnsweringIsLeftAtEachStep) {
  const struct {
    const char* name;
    std::function<void(FakeVoice::Options&)> silence;
    std::size_t frames_sent;
  } cases[] = {
      {"no hello", [](auto& o) { o.hello = ""; }, 0},
      {"no ready", [](auto& o) { o.ready = ""; }, 1},
      {"no session description", [](auto& o) { o.description = ""; }, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeVoice::Options options;
    c.silence(options);
    FakeVoice fake(options);
    Dial dial = dial_to(fake);
    // Only step_limit is shortened, so each silent step times out within the 5-second bound.
    dial.step_limit = 300ms;
    testing::IoThread client;
    auto outcome = client.start(shake(dial));
    ASSERT_EQ(outcome.wait_for(5s), std::future_status::ready) << "still waiting";
    const auto got = outcome.get();
    ASSERT_FALSE(got.handshake);
    EXPECT_EQ(got.handshake.error().outer(), "voice: handshake timed out");
    // The count shows where the client stopped: nothing sent, identify alone, or identify and
    // select.
    EXPECT_EQ(fake.ws().frames().size(), c.frames_sent);
  }
}

TEST(VoiceHandshake, AFailedConnectionNamesTheAddress) {
  std::string host;
  {
    // The fake is destroyed when this block ends, so its address has no listener when the client
    // dials.
    FakeVoice gone;
    host = gone.host();
  }
  testing::IoThread client;
  Dial dial{host, std::nullopt, 300ms};
  auto outcome = client.start(shake(dial)).get();
  ASSERT_FALSE(outcome.handshake);
  // The outer error names the URL that was dialled, and the innermost one carries the socket
  // error.
  EXPECT_EQ(outcome.handshake.error().outer(), fmt::format("voice ws connect wss://{}/?v=8", host));
  EXPECT_EQ(outcome.handshake.error().innermost(), "connection refused") << outcome.handshake.error().chain();
}

TEST(VoiceHandshake, AStreamThatEndsUnclosedEndsTheWait) {
  auto [tx, rx] = async::make_queue<net::WsIncoming>();
  { auto gone = std::move(tx); }
  testing::IoThread client;
  auto hello = client.start(read_hello(rx)).get();
  EXPECT_EQ(hello, Result<std::uint64_t>(Error("voice: no hello")));
  auto ready = client.start(next_op(rx, 2)).get();
  EXPECT_EQ(ready, Result<boost::json::value>(Error("voice: stream ended waiting for op 2")));
}

// The messages of a handshake as servers sent them (fuzzing finds): a close, before or after
// the hello, ends the handshake with its code and reason, and its reason is never a frame.
TEST(VoiceHandshake, ACloseEndsTheHandshakeWithItsCodeAndReason) {
  const struct {
    const char* file;
    std::optional<std::uint64_t> hello;  // none: the hello itself fails
    std::string failure;
  } cases[] = {
      {"V1_voice_close_4004_before_hello.bin", std::nullopt, "voice: connection closed: 4004 Authentication failed."},
      {"V1_voice_close_4014_after_hello.bin", 41250, "voice: connection closed: 4014 Disconnected."},
      {"V1_voice_close_reason_read_as_ready_frame.bin", 41250,
       R"(voice: connection closed: 4000 {"op":2,"d":{"ssrc":1,"ip":"127.0.0.1","port":5000,)"
       R"("modes":["aead_xchacha20_poly1305_rtpsize"]}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto [tx, rx] = async::make_queue<net::WsIncoming>();
    const auto bytes = test_files::data_bytes(std::string("../fuzz/seeds/voice_handshake/") + c.file);
    // Every decoded record is queued before the sender is dropped, so the reads end once the
    // records run out.
    for (auto& message : testing::message_records(bytes)) tx.send(std::move(message));
    { auto gone = std::move(tx); }
    testing::IoThread client;
    auto hello = client.start(read_hello(rx)).get();
    // A close before the hello makes read_hello itself fail with the close's code and reason, and
    // next_op is not run.
    if (!c.hello) {
      EXPECT_EQ(hello, Result<std::uint64_t>(Error(c.failure)));
      continue;
    }
    EXPECT_EQ(hello, Result<std::uint64_t>(*c.hello));
    auto ready = client.start(next_op(rx, 2)).get();
    // The last file's close reason is a complete op 2 frame, and next_op must still report the
    // close.
    ASSERT_FALSE(ready) << "a frame was read from the close";
    EXPECT_EQ(ready.error().chain(), c.failure);
  }
}

}  // namespace
}  // namespace kestrel::voice
