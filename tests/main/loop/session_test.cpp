/*
 * Tests start_session against loopback fakes of the REST service (FakeService) and the Gateway
 * (FakeGateway), with every task on one io_context that the fixture drives in short slices through
 * run_until. The fixture hands the loop queue's sender to the session and keeps the receiver.
 * Events the session's tasks post can then be drained with next_events and fed through
 * apply_event_inner as the main loop would feed them. The tests cover a refused token, a user
 * already known, a server list that fails to parse, a refused Gateway, and forwarders that end
 * once the receiver is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "fake_service/fake_gateway.hpp"
#include "fake_service/fake_service.hpp"
#include "main/events/apply_event.hpp"
#include "main/loop/session_start.hpp"
#include "rest/messages.hpp"

namespace kestrel::main {
namespace {

using namespace std::chrono_literals;
using fake::FakeGateway;
using fake::FakeService;
using fake::Reply;

// The id differs from the account's "42", so a test can tell whether app.me came from this reply
// or from a user passed in.
const char* me_json = R"({"id": "reply-id", "username": "kes"})";

// start_session against the loopback fakes of the REST service and the Gateway, everything on
// one io_context run by the test's thread.
class StartSession : public ::testing::Test {
 protected:
  // Both halves are held in optionals, so the sender can be moved into the session and the
  // receiver dropped on purpose in a test.
  StartSession() {
    auto queue = async::make_queue<LoopEvent>();
    loop_tx.emplace(std::move(queue.first));
    loop_rx.emplace(std::move(queue.second));
  }

  gateway::Endpoint fake_gateway_endpoint() const {
    // The TLS context trusts the fake's own CA, so the loopback certificate is accepted.
    return {gateway.host(), net::TlsContext::with_roots(gateway.ca_pem()).value()};
  }
  // The REST fake plays the Gateway too: it answers the WebSocket upgrade with 404.
  gateway::Endpoint refusing_gateway_endpoint() const {
    // Points the Gateway at the REST fake's port, which refuses the upgrade.
    return {"127.0.0.1:" + std::to_string(service.port()), net::TlsContext::with_roots(service.ca_pem()).value()};
  }

  Result<Session> start(gateway::Endpoint endpoint, std::optional<types::User> me = std::nullopt) {
    SessionSetup setup{io.get_executor(),
                       rest::Seams{service.origin() + "/api/v10", net::TlsContext::with_roots(service.ca_pem()).value(),
                                   {}, {}, {}},
                       std::move(endpoint)};
    std::optional<Result<Session>> result;
    // The task writes through a pointer to `result` on this stack frame; that stays valid because
    // run_until does not return before the result is set or the limit passes.
    auto task = [](std::optional<Result<Session>>* out, vault::Account account, LoopTx tx, SessionSetup with,
                   std::optional<types::User> known) -> async::awaitable<void> {
      out->emplace(co_await start_session(std::move(account), std::move(tx), std::move(with), std::move(known)));
    };
    boost::asio::co_spawn(io, task(&result, account, std::move(*loop_tx), std::move(setup), std::move(me)),
                          boost::asio::detached);
    // Drops the moved-from sender, so the fixture itself holds none. Only then can loop_rx report
    // closed once the session's tasks let go of theirs.
    loop_tx.reset();
    run_until([&] { return result.has_value(); });
    // Reached when 10 s pass without start_session finishing.
    if (!result) return Error("start_session did not finish");
    return std::move(*result);
  }

  // Runs the io_context until the condition holds or the time limit has passed.
  template <class Condition>
  void run_until(Condition done, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      // run_for returns early once the context runs out of work, and the context then stays
      // stopped until restarted. Each slice restarts it, and the 5 ms slices let the condition be
      // checked often. The wait can overrun the limit by at most about one slice.
      io.restart();
      io.run_for(5ms);
    }
  }

  // The next `count` events of the main loop's queue, fewer when they do not come in time.
  std::vector<LoopEvent::Session> next_events(std::size_t count) {
    std::vector<LoopEvent::Session> out;
    run_until([&] {
      while (auto event = loop_rx->try_recv()) out.push_back(std::get<LoopEvent::Session>(std::move(event->kind)));
      return out.size() >= count;
    });
    return out;
  }

  // Gives whatever was started a moment to show itself.
  void settle() {
    // The condition never holds, so this always runs the full 300 ms, letting late requests or
    // connections appear.
    run_until([] { return false; }, 300ms);
  }

  template <class T>
  Result<T> await(async::awaitable<Result<T>> operation) {
    std::optional<Result<T>> result;
    auto task = [](std::optional<Result<T>>* out, async::awaitable<Result<T>> op) -> async::awaitable<void> {
      out->emplace(co_await std::move(op));
    };
    boost::asio::co_spawn(io, task(&result, std::move(operation)), boost::asio::detached);
    run_until([&] { return result.has_value(); });
    if (!result) return Error("timed out");
    return std::move(*result);
  }

  // Every event must carry the account's key "42" and apply without asking for a follow-up action.
  void apply_all(Session& session, std::vector<LoopEvent::Session> events) {
    for (auto& event : events) {
      EXPECT_EQ(event.key, "42");
      std::optional<app::Action> follow_up;
      apply_event_inner(follow_up, session, std::move(event.event), std::chrono::steady_clock::now());
      EXPECT_FALSE(follow_up);
    }
  }

  FakeService service;
  FakeGateway gateway{FakeGateway::hello_with_interval(45000)};
  boost::asio::io_context io;
  vault::Account account{"work", "42", "kes", "secret.token"};
  std::optional<LoopTx> loop_tx;
  std::optional<LoopRx> loop_rx;
};

// Adds one for each event whose payload is of type Payload; bool converts to 0 or 1.
template <class Payload>
std::size_t count_of(const std::vector<LoopEvent::Session>& events) {
  std::size_t n = 0;
  for (const auto& e : events) n += std::holds_alternative<Payload>(e.event.kind);
  return n;
}

TEST_F(StartSession, RefusedTokenStartsNothing) {
  service.route("GET", "/api/v10/users/@me", Reply::json(401, R"({"message": "401: Unauthorized"})"));
  auto session = start(fake_gateway_endpoint());
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error().outer(),
            "HTTP status client error (401 Unauthorized) for url (" + service.origin() + "/api/v10/users/@me)");
  settle();
  // Only the /users/@me request was made, and no Gateway connection was tried.
  EXPECT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(gateway.connections(), 0u);
  // No task holds a sender of the main loop's queue.
  EXPECT_TRUE(loop_rx->closed());
}

TEST_F(StartSession, AnOwnUserJustReadIsNotAskedForAgain) {
  // /users/@me answers 401, so if start_session asked for it despite the user passed in, the start
  // would fail.
  service.route("GET", "/api/v10/users/@me", Reply::json(401, R"({"message": "401: Unauthorized"})"));
  service.route("GET", "/api/v10/users/@me/guilds", Reply::json(200, "[]"));
  service.route("GET", "/api/v10/users/@me/channels", Reply::json(200, "[]"));
  types::User me;
  me.id = "42";
  me.username = "kes";
  auto session = start(fake_gateway_endpoint(), me);
  ASSERT_TRUE(session) << session.error().chain();
  ASSERT_TRUE(session->app.me);
  EXPECT_EQ(session->app.me->username, "kes");
  EXPECT_TRUE(session->app.users.contains("42"));
  next_events(2);
  for (const auto& request : service.requests()) EXPECT_NE(request.target, "/api/v10/users/@me");
  // The two requests are the server list and the DM list.
  EXPECT_EQ(service.requests().size(), 2u);
}

TEST_F(StartSession, ServerListThatFailsToParseLeavesTheDirectMessagesLoading) {
  service.route("GET", "/api/v10/users/@me", Reply::json(200, me_json));
  service.route("GET", "/api/v10/users/@me/guilds", Reply::json(200, R"({"not": "a list"})"));
  service.route("GET", "/api/v10/users/@me/channels",
                Reply::json(200, R"([{"id": "7", "type": 1, "recipients": [{"id": "9", "username": "zed"}]}])"));
  auto session = start(fake_gateway_endpoint());
  ASSERT_TRUE(session) << session.error().chain();
  app::App& app = session->app;
  // Before any event is applied, the app shows loading with both lists marked in flight.
  EXPECT_EQ(app.status, "loading…");
  EXPECT_TRUE(app.loading_guilds && app.loading_dms);
  ASSERT_TRUE(app.me);
  EXPECT_EQ(app.me->id, "reply-id");
  EXPECT_TRUE(app.users.contains("reply-id"));

  // One event for each list, in whichever order they finish.
  auto lists = next_events(2);
  ASSERT_EQ(count_of<AppEvent::GuildsLoaded>(lists), 1u);
  ASSERT_EQ(count_of<AppEvent::DmsLoaded>(lists), 1u);
  std::string failure;
  for (const auto& e : lists) {
    if (const auto* guilds = std::get_if<AppEvent::GuildsLoaded>(&e.event.kind)) {
      ASSERT_FALSE(guilds->result);
      EXPECT_EQ(guilds->result.error().outer(), "parse guilds");
      failure = guilds->result.error().innermost();  // the JSON reader's own words
    }
  }
  apply_all(*session, std::move(lists));
  // The status joins a "guilds: " prefix to the JSON reader's innermost error. The DMs still load,
  // and their recipient enters the users map.
  EXPECT_EQ(app.status, "guilds: " + failure);
  EXPECT_FALSE(app.loading_guilds || app.loading_dms);
  ASSERT_EQ(app.dm_channels.size(), 1u);
  EXPECT_EQ(app.dm_channels[0].id, "7");
  EXPECT_TRUE(app.users.contains("9"));

  // The Gateway's events reach the loop under the same key.
  run_until([&] { return !gateway.frames().empty(); });  // the identify
  ASSERT_FALSE(gateway.frames().empty());
  gateway.send(R"({"op":0,"s":1,"t":"READY","d":{"session_id":"gw-session","user":{"id":"reply-id"}}})");
  auto live = next_events(1);
  ASSERT_EQ(count_of<AppEvent::Gateway>(live), 1u);
  apply_all(*session, std::move(live));
  EXPECT_EQ(session->gateway_session_id, "gw-session");
  EXPECT_EQ(app.status, "guilds: " + failure) << "a failure of a moment ago is not covered by the Gateway's news";
}

TEST_F(StartSession, RefusedGatewayReportsOnceAndRestGoesOn) {
  service.route("GET", "/api/v10/users/@me", Reply::json(200, me_json));
  service.route("GET", "/api/v10/users/@me/guilds", Reply::json(200, R"([{"id": "1", "name": "one"}])"));
  service.route("GET", "/api/v10/users/@me/channels", Reply::json(200, "[]"));
  service.route("GET", "/api/v10/channels/8/messages", Reply::json(200, "[]"));
  auto session = start(refusing_gateway_endpoint());
  ASSERT_TRUE(session) << session.error().chain();

  // Three events: the two lists, and a single Gateway failure.
  auto events = next_events(3);
  ASSERT_EQ(count_of<AppEvent::Gateway>(events), 1u);
  ASSERT_EQ(events.size(), 3u);
  std::string failure;
  for (const auto& e : events) {
    if (const auto* live = std::get_if<AppEvent::Gateway>(&e.event.kind)) {
      const auto* failed = std::get_if<gateway::GatewayEvent::Failed>(&live->event.kind);
      ASSERT_NE(failed, nullptr);
      failure = failed->error.innermost();
    }
  }
  EXPECT_FALSE(failure.empty());
  // Whatever order they came in, the lists do not cover the Gateway's notice.
  apply_all(*session, std::move(events));
  EXPECT_EQ(session->app.status, "gateway: " + failure);

  // The Gateway task has ended, and with it the forwarder of its events.
  run_until([&] { return session->gateway_forwarder.finished(); });
  EXPECT_TRUE(session->gateway_task.finished());
  EXPECT_TRUE(session->gateway_forwarder.finished());
  EXPECT_FALSE(session->voice_forwarder.finished());

  // REST requests still work after the Gateway has failed.
  auto page = await(rest::messages(session->rest, "8", 50));
  EXPECT_TRUE(page) << page.error().chain();

  settle();
  std::size_t upgrades = 0;
  // The upgrade requests are those whose target starts with "/?v=10". Exactly one means the
  // refused Gateway was never retried, and no further event waits in the queue.
  for (const auto& request : service.requests()) upgrades += request.target.starts_with("/?v=10");
  EXPECT_EQ(upgrades, 1u);  // never tried again
  EXPECT_FALSE(loop_rx->try_recv());
}

TEST_F(StartSession, ForwardersEndWhenTheMainLoopIsGone) {
  service.route("GET", "/api/v10/users/@me", Reply::json(200, me_json));
  auto session = start(fake_gateway_endpoint());
  ASSERT_TRUE(session) << session.error().chain();
  run_until([&] { return !gateway.frames().empty(); });
  // Drops the only receiver, so the forwarders' next send finds the queue gone.
  loop_rx.reset();

  gateway.send(R"({"op":0,"s":1,"t":"READY","d":{"session_id":"gw-session","user":{"id":"reply-id"}}})");
  run_until([&] { return session->gateway_forwarder.finished(); });
  EXPECT_TRUE(session->gateway_forwarder.finished());
  EXPECT_FALSE(session->gateway_task.finished());  // the connection itself goes on

  EXPECT_FALSE(session->voice_forwarder.finished());
  // The voice forwarder ends only when it has something to forward, so one voice event is sent to
  // make it notice.
  session->voice_events.send(voice::VoiceEvent{voice::VoiceEvent::Connected{}});
  run_until([&] { return session->voice_forwarder.finished(); });
  EXPECT_TRUE(session->voice_forwarder.finished());
}

}  // namespace
}  // namespace kestrel::main
