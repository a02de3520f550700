/*
 * Runs the gateway client end to end over TLS against a FakeGateway on loopback. Client starts
 * either run or run_inner on an io_context thread of its own, linked to the test through an event
 * queue and a command queue. The connection's final Status comes back through a promise. Tests
 * script the service side, such as the hello interval, sent frames, closes and drops. They then
 * check the frames the client wrote with their timestamps, the events it gave, and how it ended.
 * That includes that an error chain never holds the token and that only one connection is made.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "describe_event.hpp"
#include "fake_service/fake_gateway.hpp"
#include "gateway/frames.hpp"
#include "gateway/gateway.hpp"

namespace kestrel::gateway {
namespace {

using namespace std::chrono_literals;
using fake::FakeGateway;
using testing::describe;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The token is written into the identify and searched for in error chains, so it must be a string
// that appears nowhere else.
constexpr const char* token = "secret-token.abc";

// The endpoint trusts only the fake gateway's own CA. value() assumes that PEM loads.
Endpoint endpoint_of(const FakeGateway& gateway) {
  return {gateway.host(), net::TlsContext::with_roots(gateway.ca_pem()).value()};
}

// One client connection on a thread of its own, as the session's Gateway task runs it.
class Client {
 public:
  // With as_task, the coroutine that wraps run always finishes with an empty Status, so its
  // failures show up only as events. Without as_task, run_inner's Status is what ended reports.
  explicit Client(const FakeGateway& gateway, bool as_task = false)
      : Client(endpoint_of(gateway), as_task) {}

  // The test keeps the event receiver and the command sender, and the other halves move into the
  // coroutine. ended_future_ is taken before spawning, because done may set the promise from the
  // io thread at any time after that.
  Client(Endpoint endpoint, bool as_task) {
    auto [event_tx, event_rx] = async::make_queue<GatewayEvent>();
    auto [command_tx, command_rx] = async::make_queue<GatewayCommand>();
    events_.emplace(std::move(event_rx));
    ended_future_ = ended_.get_future();
    commands_.emplace(std::move(command_tx));
    auto done = [this](std::exception_ptr, Status status) { ended_.set_value(std::move(status)); };
    if (as_task) {
      boost::asio::co_spawn(
          io_,
          [](Endpoint to, EventSender tx, CommandReceiver rx) -> async::awaitable<Status> {
            std::string account_token = token;
            co_await run(std::move(account_token), std::move(tx), std::move(rx), std::move(to));
            co_return Status{};
          }(std::move(endpoint), std::move(event_tx), std::move(command_rx)),
          done);
    } else {
      boost::asio::co_spawn(
          io_, run_inner(token, std::move(event_tx), std::move(command_rx), std::move(endpoint)),
          done);
    }
    // The constructor returns while the connection is still proceeding on this thread.
    thread_ = std::thread([this] { io_.run(); });
  }
  // The command sender is dropped first, then the io_context is stopped so run returns even while
  // a connection is open. Only after that is the thread joined.
  ~Client() {
    commands_.reset();
    io_.stop();
    thread_.join();
  }

  void command(GatewayCommand::UpdateVoiceState update) { commands_->send({std::move(update)}); }
  void close_commands() { commands_.reset(); }

  // The outcome of the connection, or none while it still runs after `limit`.
  std::optional<Status> ended(std::chrono::milliseconds limit = 10s) {
    // The outcome is cached because a std::future gives its value only once.
    if (outcome_) return outcome_;
    if (ended_future_.wait_for(limit) != std::future_status::ready) return std::nullopt;
    outcome_ = ended_future_.get();
    return outcome_;
  }

  // Every event received so far, without waiting for more.
  std::vector<std::string> events_now() {
    while (auto event = events_->try_recv()) seen_.push_back(describe(*event));
    return seen_;
  }

  // The events received so far, once `count` have arrived or 10 s have passed.
  std::vector<std::string> events(std::size_t count) {
    // Polls every 2 ms until count events arrive or 10 s pass. It returns whatever has arrived, so
    // a shortfall shows up in the test's own comparison.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (seen_.size() < count && std::chrono::steady_clock::now() < deadline) {
      if (auto event = events_->try_recv()) {
        seen_.push_back(describe(*event));
      } else {
        std::this_thread::sleep_for(2ms);
      }
    }
    return seen_;
  }

 private:
  boost::asio::io_context io_;
  // The queue halves are optional because they are only made in the constructor body. Resetting
  // commands_ is what closes the command queue.
  std::optional<async::Receiver<GatewayEvent>> events_;
  std::optional<async::Sender<GatewayCommand>> commands_;
  std::promise<Status> ended_;
  std::future<Status> ended_future_;
  std::optional<Status> outcome_;
  std::vector<std::string> seen_;
  std::thread thread_;
};

std::chrono::milliseconds since(const FakeGateway::Frame& later, const FakeGateway::Frame& earlier) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(later.at - earlier.at);
}

// Heartbeats arrive on a grid set by the identify; loopback and a busy machine add a little.
void expect_near(std::chrono::milliseconds actual, std::chrono::milliseconds expected) {
  // Accepts a frame up to 40 ms early and up to 200 ms late against its slot on the grid.
  EXPECT_GE(actual, expected - 40ms);
  EXPECT_LE(actual, expected + 200ms);
}

// Frame 0 must be the identify, byte for byte, sent as text. Every header the client sent must be
// one of the five listed lower-case names, so no other header goes out.
TEST(GatewayLoopback, IdentifiesWithExactBytesOverABareHandshake) {
  FakeGateway gateway(FakeGateway::hello_with_interval(45000));
  Client client(gateway);
  ASSERT_TRUE(gateway.wait_for_frames(1));
  EXPECT_EQ(gateway.frames()[0].text, identify_frame(token));
  EXPECT_FALSE(gateway.frames()[0].binary);
  EXPECT_EQ(gateway.handshake_target(), "/?v=10&encoding=json");
  for (const auto& header : gateway.handshake_headers()) {
    EXPECT_THAT((std::vector<std::string>{"host", "upgrade", "connection", "sec-websocket-key",
                                          "sec-websocket-version"}),
                Contains(header));
  }
}

// With a 300 ms interval, frames 1 to 3 are heartbeats about 300, 600 and 900 ms after the
// identify. Waiting for two frames before sending makes the first heartbeat go out with null. The
// later ones carry 42, because the ack and the dispatch with a null s leave it in place.
TEST(GatewayLoopback, HeartbeatsFollowOnePeriodAfterIdentifyWithTheLastSequence) {
  FakeGateway gateway(FakeGateway::hello_with_interval(300));
  Client client(gateway);
  ASSERT_TRUE(gateway.wait_for_frames(2));
  gateway.send(R"({"op":0,"s":42,"t":"SOMETHING_ELSE","d":{}})");
  gateway.send(R"({"op":11,"s":null})");
  gateway.send(R"({"op":0,"s":null,"t":"SOMETHING_ELSE","d":{}})");
  ASSERT_TRUE(gateway.wait_for_frames(4));
  const auto frames = gateway.frames();
  EXPECT_EQ(frames[1].text, R"({"d":null,"op":1})");
  EXPECT_EQ(frames[2].text, R"({"d":42,"op":1})");
  EXPECT_EQ(frames[3].text, R"({"d":42,"op":1})");
  for (std::size_t i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    expect_near(since(frames[i], frames[0]), 300ms * static_cast<int>(i));
  }
}

// With an 800 ms interval, op 1 at about 300 ms adds a heartbeat then. The scheduled ones still
// land near 800 and 1600 ms, so the extra beat does not restart the timer. All carry null because
// no sequence was ever sent.
TEST(GatewayLoopback, Op1AddsOneHeartbeatWithoutMovingTheRhythm) {
  FakeGateway gateway(FakeGateway::hello_with_interval(800));
  Client client(gateway);
  ASSERT_TRUE(gateway.wait_for_frames(1));
  std::this_thread::sleep_for(300ms);
  gateway.send(R"({"op":1,"d":null})");
  ASSERT_TRUE(gateway.wait_for_frames(4));
  const auto frames = gateway.frames();
  expect_near(since(frames[1], frames[0]), 300ms);
  expect_near(since(frames[2], frames[0]), 800ms);
  expect_near(since(frames[3], frames[0]), 1600ms);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(frames[i].text, R"({"d":null,"op":1})");
}

// The two commands come out as frames 1 and 2 after the identify, in the order they were given.
TEST(GatewayLoopback, VoiceStateCommandsGoOutInOrderWithSortedKeys) {
  FakeGateway gateway(FakeGateway::hello_with_interval(45000));
  Client client(gateway);
  client.command({"g1", "c1", true, false});  // before the loop runs: waits in the queue
  ASSERT_TRUE(gateway.wait_for_frames(2));
  client.command({std::nullopt, std::nullopt, false, false});
  ASSERT_TRUE(gateway.wait_for_frames(3));
  const auto frames = gateway.frames();
  EXPECT_EQ(frames[1].text,
            R"({"d":{"channel_id":"c1","guild_id":"g1","self_deaf":false,"self_mute":true,)"
            R"("self_video":false},"op":4})");
  EXPECT_EQ(frames[2].text,
            R"({"d":{"channel_id":null,"guild_id":null,"self_deaf":false,"self_mute":false,)"
            R"("self_video":false},"op":4})");
}

// The non-JSON text and the binary frame of invalid bytes give nothing, while a binary frame
// holding a dispatch reads like text. ended(50ms) being empty shows the connection is still
// running after the junk.
TEST(GatewayLoopback, DispatchesArriveAsEventsAndJunkIsIgnored) {
  FakeGateway gateway(FakeGateway::hello_with_interval(45000));
  Client client(gateway);
  ASSERT_TRUE(gateway.wait_for_frames(1));
  gateway.send(R"({"op":0,"s":1,"t":"READY","d":{"session_id":"s1","user":{"id":"me"},)"
               R"("presences":[{"user":{"id":"u1"},"status":"dnd"}]}})");
  gateway.send("this is not JSON");
  gateway.send("\xff\xfe{}", true);
  gateway.send(R"({"op":0,"s":2,"t":"CALL_DELETE","d":{"channel_id":"c1"}})", true);
  gateway.send(R"({"op":0,"s":3,"t":"MESSAGE_DELETE","d":{"channel_id":"c1","id":"m1"}})");
  EXPECT_THAT(client.events(4),
              ElementsAre("Ready s1 me", "Presence u1 dnd", "CallDelete c1", "MessageDelete c1 m1"));
  EXPECT_FALSE(client.ended(50ms));
}

// The service's close frame ends the connection with its code and reason, also when more data
// follows it and the closing handshake fails; the connection is never made again.
TEST(GatewayLoopback, ACloseFrameEndsWithItsCodeAndReasonAfterOneConnection) {
  struct Case {
    const char* name;
    std::function<void(FakeGateway&)> close;
    const char* event;
  };
  const Case cases[] = {
      {"code and reason", [](FakeGateway& g) { g.close(4004, "Authentication failed."); },
       "Failed gateway closed: 4004 Authentication failed."},
      {"code alone", [](FakeGateway& g) { g.close(4000); }, "Failed gateway closed: 4000"},
      {"data after the close frame",
       [](FakeGateway& g) { g.close_then_send(4004, "Authentication failed.", R"({"op":11})"); },
       "Failed gateway closed: 4004 Authentication failed."},
  };
  // Each case builds its own gateway. The 200 ms sleep gives a reconnect time to appear before the
  // connections are counted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGateway gateway(FakeGateway::hello_with_interval(45000));
    Client client(gateway, /*as_task=*/true);
    ASSERT_TRUE(gateway.wait_for_frames(1));
    c.close(gateway);
    EXPECT_THAT(client.events(1), ElementsAre(c.event));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(gateway.connections(), 1u);
  }
}

// A FakeGateway built with an empty hello never sends one. The error text carries the 300 ms
// limit, and the empty frame list shows that the identify waits for the hello.
TEST(GatewayLoopback, AGatewayThatNeverSaysHelloIsLeftAtTheLimit) {
  FakeGateway gateway("");
  Endpoint endpoint = endpoint_of(gateway);
  endpoint.hello_limit = 300ms;
  Client client(std::move(endpoint), /*as_task=*/false);
  auto ended = client.ended(5s);
  ASSERT_TRUE(ended) << "still waiting for the hello";
  ASSERT_FALSE(*ended);
  EXPECT_EQ(ended->error().outer(), "no hello within 300 ms");
  EXPECT_TRUE(gateway.frames().empty()) << "identified without a hello";
}

// Closing the command queue ends run with a successful Status. The event list is unchanged
// afterwards, so no Failed event follows.
TEST(GatewayLoopback, ClosingTheCommandQueueEndsWithoutFailure) {
  FakeGateway gateway(FakeGateway::hello_with_interval(45000));
  Client client(gateway, /*as_task=*/true);
  ASSERT_TRUE(gateway.wait_for_frames(1));
  gateway.send(R"({"op":0,"t":"CALL_DELETE","d":{"channel_id":"c1"}})");
  EXPECT_THAT(client.events(1), ElementsAre("CallDelete c1"));
  client.close_commands();
  auto ended = client.ended();
  ASSERT_TRUE(ended);
  EXPECT_TRUE(*ended);
  EXPECT_THAT(client.events_now(), ElementsAre("CallDelete c1"));  // no Failed follows
}

TEST(GatewayLoopback, EveryOtherEndIsAnErrorThatNeverHoldsTheToken) {
  struct Case {
    const char* name;
    std::string hello;
    std::vector<std::string> then;  // frames after the identify; "<close>" and "<drop>" act
    const char* outer;              // exact outer text, or empty to accept any error
  };
  const Case cases[] = {
      {"op 7", FakeGateway::hello_with_interval(45000), {R"({"op":7,"d":null})"},
       "reconnect requested (op 7)"},
      {"op 9", FakeGateway::hello_with_interval(45000), {R"({"op":9,"d":false})"},
       "reconnect requested (op 9)"},
      {"closed before the hello", "", {"<close>"}, "no hello"},
      {"a hello that is not JSON", "hello?", {}, ""},
      {"a dropped connection", FakeGateway::hello_with_interval(45000), {"<drop>"}, ""},
      // The WebSocket layer fails the connection on a text frame that is not UTF-8, as the
      // protocol requires; only binary frames get the lenient treatment.
      {"a text frame that is not UTF-8", FakeGateway::hello_with_interval(45000),
       {"{\"op\":0,\"t\":\"X\",\"d\":\"\xff\"}"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGateway gateway(c.hello);
    Client client(gateway);
    // The identify is only awaited when the hello is a JSON object. With an empty hello or
    // "hello?", the client never identifies.
    if (!c.hello.empty() && c.hello.front() == '{') {
      ASSERT_TRUE(gateway.wait_for_frames(1));  // the identify
    }
    while (gateway.connections() == 0) std::this_thread::sleep_for(2ms);
    for (const auto& step : c.then) {
      if (step == "<close>") {
        gateway.close();
      } else if (step == "<drop>") {
        gateway.drop();
      } else {
        gateway.send(step);
      }
    }
    auto ended = client.ended();
    ASSERT_TRUE(ended);
    ASSERT_FALSE(*ended);
    // An empty outer text accepts any error.
    if (*c.outer != '\0') {
      EXPECT_EQ(ended->error().outer(), c.outer);
    }
    EXPECT_THAT(ended->error().chain(), Not(HasSubstr(token)));
    // Every one of these ends differs from a plain "gateway closed", and none contains the token.
    EXPECT_NE(ended->error().outer(), "gateway closed");
    EXPECT_EQ(gateway.connections(), 1u);
  }
}

// The fake gateway is destroyed before the client connects, so its port refuses, and the endpoint
// outlives it in the optional.
TEST(GatewayLoopback, ARefusedConnectionFailsOnce) {
  std::optional<Endpoint> endpoint;
  {
    FakeGateway gone("");
    endpoint = endpoint_of(gone);
  }
  Client client(std::move(*endpoint), /*as_task=*/true);
  const auto events = client.events(1);
  ASSERT_EQ(events.size(), 1u);
  // The step that failed, over the system's reason in the chain's own lower case.
  EXPECT_EQ(events[0], "Failed connect: connection refused");
}

// The system roots do not include the fake gateway's CA, so the TLS handshake fails. The last
// message in the chain is the verification reason, and the fake gateway records no connection and
// no frame.
TEST(GatewayLoopback, AnUntrustedCertificateFailsBeforeAnythingIsSent) {
  FakeGateway gateway(FakeGateway::hello_with_interval(45000));
  Client client(Endpoint{gateway.host(), net::TlsContext::system_roots().value()}, false);
  auto ended = client.ended();
  ASSERT_TRUE(ended);
  ASSERT_FALSE(*ended);
  EXPECT_THAT(ended->error().outer(), HasSubstr("TLS handshake"));
  EXPECT_EQ(ended->error().messages().back(), "unable to get local issuer certificate") << ended->error().chain();
  EXPECT_EQ(gateway.connections(), 0u);
  EXPECT_TRUE(gateway.frames().empty());
}

}  // namespace
}  // namespace kestrel::gateway
