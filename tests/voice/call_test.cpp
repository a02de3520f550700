#include "voice/call.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <future>
#include <mutex>
#include <thread>

#include <boost/asio/ip/tcp.hpp>

#include <fmt/format.h>

#include "fake_service/fake_voice.hpp"
#include "io_thread.hpp"
#include "platform/audio/fake_host.hpp"

namespace kestrel::voice {
namespace {

using namespace std::chrono_literals;
using fake::FakeVoice;
using ::testing::ElementsAre;

const VoiceParams params{"g1", "u1", "s1", "voice.example:443", "tok"};
constexpr const char* speaking_on = R"({"d":{"delay":0,"speaking":1,"ssrc":7},"op":5})";
constexpr const char* speaking_off = R"({"d":{"delay":0,"speaking":0,"ssrc":7},"op":5})";

// Media that records what the call gave it and when it was released.
struct MediaLog {
  // What the call handed over; not the link itself, whose event sender would keep the call's
  // queue open after the call.
  struct Seen {
    std::uint32_t ssrc;
    std::string mode;
    SecretKey key;
    std::uint16_t remote_port;
    CallFlags flags;
  };
  std::mutex mutex;
  std::optional<Seen> link;
  int started = 0;
  int released = 0;

  StartMedia starter(Status audio) {
    return [this, audio](CallLink given) -> async::awaitable<CallMedia> {
      std::lock_guard lock(mutex);
      link = Seen{given.ssrc, given.mode, std::move(given.key), given.socket->remote_endpoint().port(), given.flags};
      ++started;
      co_return CallMedia{audio, [this] {
                            std::lock_guard lock(mutex);
                            ++released;
                          }};
    };
  }
  bool muted() {
    std::lock_guard lock(mutex);
    return link && link->flags.muted->load();
  }
  bool deafened() {
    std::lock_guard lock(mutex);
    return link && link->flags.deafened->load();
  }
  int release_count() {
    std::lock_guard lock(mutex);
    return released;
  }
};

// One call against the fake voice server, with its events read on the test's thread.
class Call {
 public:
  explicit Call(FakeVoice& fake, StartFlags start = {}, Status audio = Error("no default output device"),
                StartMedia real = {})
      : fake_(fake) {
    auto [tx, rx] = async::make_queue<VoiceEvent>();
    events_.emplace(std::move(rx));
    Dial dial{fake.host(), net::TlsContext::with_roots(fake.ca_pem()).value(), 2s};
    dial.shortest_heartbeat = 1ms;  // the fakes beat every tenth of a second or so
    CallSeams seams{std::move(dial), real ? std::move(real) : media.starter(std::move(audio))};
    handle.emplace(spawn_call(client_.io().get_executor(), params, std::move(tx), start, std::move(seams)));
  }

  // Hangs up and lets the call run out before its loop stops, which closes its connections.
  ~Call() {
    handle.reset();
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!events_->closed() && std::chrono::steady_clock::now() < until) {
      while (events_->try_recv()) {
      }
      std::this_thread::sleep_for(2ms);
    }
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // The next event, or none within `limit`.
  std::optional<VoiceEvent> next(std::chrono::milliseconds limit = 5s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (auto event = events_->try_recv()) return event;
      std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
  }
  void command(VoiceCommand command) { handle->commands.send(std::move(command)); }
  // Waits until the fake has seen `count` frames and returns their texts.
  std::vector<std::string> frames(std::size_t count) {
    EXPECT_TRUE(fake_.ws().wait_for_frames(count));
    std::vector<std::string> out;
    for (const auto& f : fake_.ws().frames()) out.push_back(f.text);
    return out;
  }
  bool released_within(std::chrono::milliseconds limit = 5s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (media.release_count() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(2ms);
    return media.release_count() == 1;
  }

  MediaLog media;
  std::optional<VoiceHandle> handle;

 private:
  FakeVoice& fake_;
  testing::IoThread client_;
  std::optional<async::Receiver<VoiceEvent>> events_;
};

FakeVoice::Options beating_every(long long ms) {
  FakeVoice::Options options;
  options.heartbeat_interval_ms = ms;
  return options;
}

VoiceEvent failed(std::string text) { return VoiceEvent{VoiceEvent::Failed{Error(std::move(text))}}; }

TEST(VoiceCall, ConnectsWithoutSoundAndRunsOnWithHeartbeatsAndSpeaking) {
  FakeVoice fake(beating_every(60));
  Call call(fake);
  EXPECT_EQ(call.next(), VoiceEvent{VoiceEvent::Connecting{}});
  EXPECT_EQ(call.next(), VoiceEvent{VoiceEvent::Connected{}});
  EXPECT_EQ(call.next(), (VoiceEvent{VoiceEvent::AudioFailed{"no default output device"}}));

  // identify, select protocol, the first speaking frame, then heartbeats counting from 1.
  auto frames = call.frames(5);
  EXPECT_EQ(frames[2], speaking_on);
  EXPECT_EQ(frames[3], R"({"d":{"seq_ack":0,"t":1},"op":3})");
  EXPECT_EQ(frames[4], R"({"d":{"seq_ack":0,"t":2},"op":3})");
  const auto timed = fake.ws().frames();
  EXPECT_GE(timed[3].at - timed[2].at, 50ms);  // one period after the speaking frame

  fake.ws().send(R"({"op":5,"d":{"user_id":"42","speaking":2,"ssrc":9}})");
  fake.ws().send(R"({"op":5,"d":{"user_id":42,"speaking":1}})");
  fake.ws().send("not json");
  fake.ws().send(R"({"op":5,"d":{"user_id":"42","speaking":0}})");
  EXPECT_EQ(call.next(), (VoiceEvent{VoiceEvent::Speaking{"42", true}}));
  EXPECT_EQ(call.next(), (VoiceEvent{VoiceEvent::Speaking{"42", false}}));

  // The packet tasks got the handshake's socket, key, mode and SSRC.
  {
    std::lock_guard lock(call.media.mutex);
    ASSERT_TRUE(call.media.link);
    EXPECT_EQ(call.media.link->ssrc, 7u);
    EXPECT_EQ(call.media.link->mode, "aead_xchacha20_poly1305_rtpsize");
    EXPECT_EQ(std::vector<std::uint8_t>(call.media.link->key.begin(), call.media.link->key.end()),
              FakeVoice::secret_key());
    EXPECT_EQ(call.media.link->remote_port, fake.udp_port());
  }
  std::move(*call.handle).shutdown();
  EXPECT_TRUE(call.released_within());
  EXPECT_EQ(call.next(200ms), std::nullopt);  // a hang-up reports nothing
}

TEST(VoiceCall, MuteSendsSpeakingFramesAndDeafenSendsNone) {
  FakeVoice fake;
  Call call(fake, {}, Status{});
  call.next();
  call.next();
  EXPECT_EQ(call.next(), VoiceEvent{VoiceEvent::AudioStarted{}});
  call.frames(3);
  call.command({VoiceCommand::SetMute{true}});
  call.command({VoiceCommand::SetMute{true}});
  call.command({VoiceCommand::SetDeaf{true}});
  call.command({VoiceCommand::SetMute{false}});
  auto frames = call.frames(6);
  EXPECT_THAT(std::vector<std::string>(frames.begin() + 2, frames.end()),
              ElementsAre(speaking_on, speaking_off, speaking_off, speaking_on));
  EXPECT_FALSE(call.media.muted());
  EXPECT_TRUE(call.media.deafened());
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(fake.ws().frames().size(), 6u);  // deafening told the server nothing
}

TEST(VoiceCall, ACallMutedWhileJoiningStartsMuted) {
  FakeVoice fake;
  Call call(fake, StartFlags{true, true});
  auto frames = call.frames(3);
  EXPECT_EQ(frames[2], speaking_off);
  EXPECT_TRUE(call.media.muted());
  EXPECT_TRUE(call.media.deafened());
}

TEST(VoiceCall, ACallEndedByTheServerFails) {
  struct Case {
    const char* name;
    std::function<void(FakeVoice&)> end;
    std::string text;
  };
  const Case cases[] = {
      {"op 13", [](FakeVoice& f) { f.ws().send(R"({"op":13,"d":{"user_id":"42"}})"); }, "voice: connection closed"},
      {"close with a reason", [](FakeVoice& f) { f.ws().close(4017, "E2EE/DAVE protocol required"); },
       "voice: connection closed: 4017 E2EE/DAVE protocol required"},
      {"close without a reason", [](FakeVoice& f) { f.ws().close(1000); }, "voice: connection closed: 1000"},
      {"close whose reason is a frame", [](FakeVoice& f) { f.ws().close(4000, R"({"op":13})"); },
       R"(voice: connection closed: 4000 {"op":13})"},
      {"data after the close frame", [](FakeVoice& f) { f.ws().close_then_send(4014, "Disconnected.", "{}"); },
       "voice: connection closed: 4014 Disconnected."},
      {"dropped connection", [](FakeVoice& f) { f.ws().drop(); }, "voice: connection closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeVoice fake(beating_every(100));
    Call call(fake);
    call.frames(3);
    c.end(fake);
    std::optional<VoiceEvent> event;
    do {
      event = call.next();
    } while (event && !std::holds_alternative<VoiceEvent::Failed>(event->kind));
    ASSERT_TRUE(event);
    EXPECT_EQ(std::get<VoiceEvent::Failed>(event->kind).error.outer(), c.text);  // a dropped one says why below
    EXPECT_TRUE(call.released_within());
    const auto seen = fake.ws().frames().size();
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(fake.ws().frames().size(), seen);  // no heartbeat after the end
  }
}

// A hang-up while the server holds back its last answer ends the call there: its connection
// closes at once, and it never connects, opens a device or sends a packet.
TEST(VoiceCall, AHangUpDuringTheHandshakeClosesItsConnectionAtOnce) {
  for (bool drop_handle : {false, true}) {
    SCOPED_TRACE(drop_handle ? "handle dropped" : "shut down");
    FakeVoice::Options options;
    options.description = "";  // hold the handshake before its last step
    FakeVoice fake(options);
    Call call(fake);
    call.frames(2);
    if (drop_handle) {
      call.handle.reset();
    } else {
      std::move(*call.handle).shutdown();
    }
    EXPECT_TRUE(fake.ws().wait_for_ended(1, 2s)) << "the connection stays open";
    EXPECT_EQ(call.next(), VoiceEvent{VoiceEvent::Connecting{}});
    EXPECT_EQ(call.next(300ms), std::nullopt);
    EXPECT_EQ(call.media.release_count(), 0);
    std::lock_guard lock(call.media.mutex);
    EXPECT_EQ(call.media.started, 0);
    EXPECT_EQ(fake.ws().frames().size(), 2u);  // no speaking frame
    EXPECT_EQ(fake.datagrams().size(), 1u);   // the discovery request alone
  }
}

// The same while the server has not even answered the TLS handshake, which would otherwise
// hold the connection until the step's time limit.
TEST(VoiceCall, AHangUpDuringAStalledTlsHandshakeClosesItsConnectionAtOnce) {
  // A listener that accepts and never answers: the client's hello waits unanswered.
  boost::asio::io_context server;
  boost::asio::ip::tcp::acceptor listener(server, {boost::asio::ip::make_address("127.0.0.1"), 0});
  std::promise<void> accepted;
  auto peer_end = std::async(std::launch::async, [&listener, &accepted] {
    auto peer = listener.accept();
    accepted.set_value();
    std::array<char, 4096> bytes;
    boost::system::error_code ec;
    while (!ec) peer.read_some(boost::asio::buffer(bytes), ec);  // the client's hello, then its end
    return ec;
  });

  testing::IoThread client;
  auto [tx, rx] = async::make_queue<VoiceEvent>();
  MediaLog media;
  Dial dial{fmt::format("127.0.0.1:{}", listener.local_endpoint().port()), std::nullopt, 2s};
  auto handle = spawn_call(client.io().get_executor(), params, std::move(tx), {},
                           CallSeams{std::move(dial), media.starter(Status{})});
  ASSERT_EQ(accepted.get_future().wait_for(5s), std::future_status::ready);
  std::move(handle).shutdown();
  ASSERT_EQ(peer_end.wait_for(5s), std::future_status::ready) << "the connection stays open";
  EXPECT_EQ(peer_end.get(), boost::asio::error::eof);

  // Hung up, the call ends without a failure and never reaches its media.
  std::vector<VoiceEvent> events;
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!rx.closed() && std::chrono::steady_clock::now() < until) {
    while (auto event = rx.try_recv()) events.push_back(std::move(*event));
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_TRUE(rx.closed()) << "the call goes on";
  EXPECT_THAT(events, ElementsAre(VoiceEvent{VoiceEvent::Connecting{}}));
  std::lock_guard lock(media.mutex);
  EXPECT_EQ(media.started, 0);
}

TEST(VoiceCall, CommandsQueuedDuringTheHandshakeApplyBeforeTheCallStarts) {
  FakeVoice::Options options;
  options.description = "";
  FakeVoice fake(options);
  Call call(fake);
  call.frames(2);
  call.command({VoiceCommand::SetMute{true}});
  call.command({VoiceCommand::SetDeaf{true}});
  fake.ws().send(R"({"op":4,"d":{"secret_key":[1,2,3]}})");
  auto frames = call.frames(3);
  EXPECT_EQ(frames[2], speaking_off);
  EXPECT_TRUE(call.media.muted());
  EXPECT_TRUE(call.media.deafened());
}

TEST(VoiceCall, AFailedHandshakeReportsOnceWithItsOuterMessage) {
  FakeVoice::Options options;
  options.modes = {"aead_aes256_gcm_rtpsize"};
  FakeVoice fake(options);
  Call call(fake);
  EXPECT_EQ(call.next(), VoiceEvent{VoiceEvent::Connecting{}});
  EXPECT_EQ(call.next(), failed(R"(voice: no supported mode in ["aead_aes256_gcm_rtpsize"])"));
  EXPECT_EQ(call.next(200ms), std::nullopt);
  std::move(*call.handle).shutdown();  // on a call already gone: nothing happens
}

// The packet loops on a machine without sound devices: silence goes out as sealed RTP packets,
// unless the call started muted, when nothing but the discovery request is ever sent.
TEST(VoiceCall, WithoutDevicesTheCallSendsSilenceUnlessMuted) {
  for (bool muted : {false, true}) {
    SCOPED_TRACE(muted ? "muted" : "speaking");
    FakeVoice fake;
    Call call(fake, StartFlags{muted, false}, {}, media_on(std::make_shared<audio::FakeHost>()));
    EXPECT_EQ(call.next(), VoiceEvent{VoiceEvent::Connecting{}});
    EXPECT_EQ(call.next(), VoiceEvent{VoiceEvent::Connected{}});
    EXPECT_EQ(call.next(), (VoiceEvent{VoiceEvent::AudioFailed{"no default output device"}}));
    call.frames(3);
    if (muted) {
      std::this_thread::sleep_for(300ms);
      EXPECT_EQ(fake.datagrams().size(), 1u);
      continue;
    }
    ASSERT_TRUE(fake.wait_for_datagrams(4));
    const auto packet = fake.datagrams()[1].bytes;
    ASSERT_GE(packet.size(), 12u + 16u + 4u);
    EXPECT_EQ(packet[0], 0x80);
    EXPECT_EQ(packet[1], 0x78);
    EXPECT_EQ(packet[11], 7);  // the call's SSRC
    EXPECT_EQ(call.next(300ms), std::nullopt);  // the echoed packets open and play: no failure
  }
}

}  // namespace
}  // namespace kestrel::voice
