/*
 * Tests Rest's send path: at most five retries of a 429, keeping a final 429, the Authorization
 * header, refusing control characters in tokens, and not retrying transport failures. It also
 * covers a global rate-limit gate shared by a Rest and its clones, a limit of four requests in
 * flight, and URL template encoding. ScriptedTransport replays canned replies and records what was
 * sent, and FakeTime supplies the clock and a sleeper that logs waits. Tests that need to order
 * events use HeldTransport, whose replies the test sends by hand, and run_ready between steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "async/run_until_done.hpp"
#include "fake_transport.hpp"
#include "platform/async/oneshot.hpp"
#include "rest/servers.hpp"
#include "rest/users.hpp"
#include "support/numbered.hpp"

namespace kestrel::rest {
namespace {

using namespace std::chrono_literals;
using kestrel::testing::run_until_done;
using testing::Canned;
using testing::Duration;
using testing::FakeTime;
using testing::ScriptedTransport;
using testing::base;
using testing::get;
using testing::make_rest;
using testing::waits_are;

const Canned too_many{429, {}, "{}"};
// A one-entry script answers every attempt with that reply, which is how "six 429s" gets six 429
// responses.
const Canned ok{200, {}, "{}"};

// Without a Retry-After header each retry waits 1.1 s, so six 429s mean six requests and five
// waits. Other statuses, and a 429 whose 7200 s wait is over an hour, end at once.
TEST(RestSend, RetriesA429AtMostFiveTimes) {
  struct Case {
    const char* name;
    std::vector<Canned> script;
    unsigned final_status;
    std::size_t requests;
    std::size_t waits;
  } cases[] = {
      {"five 429s then 200", {too_many, too_many, too_many, too_many, too_many, ok}, 200, 6, 5},
      {"six 429s", {too_many}, 429, 6, 5},
      {"a 500 is not retried", {{500, {}, ""}}, 500, 1, 0},
      {"a 404 is not retried", {{404, {}, ""}}, 404, 1, 0},
      {"an oversized wait ends at once", {{429, {{"retry-after", "7200"}}, "{}"}}, 429, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boost::asio::io_context io;
    ScriptedTransport transport{c.script, {}};
    FakeTime time;
    int builds = 0;
    auto reply = run_until_done(io, get(make_rest(transport, time), "/users/@me", &builds));
    ASSERT_TRUE(reply) << reply.error().chain();
    EXPECT_EQ(reply->status(), c.final_status);
    EXPECT_EQ(transport.sent.size(), c.requests);
    // The request is built anew for every attempt, not resent, so the build count equals the
    // number of requests.
    EXPECT_EQ(builds, static_cast<int>(c.requests)) << "a fresh request for every attempt";
    EXPECT_TRUE(waits_are(time.slept, std::vector<double>(c.waits, 1.1)));
  }
}

// A 429 with an infinite wait is returned with its body still readable.
TEST(RestSend, AFinal429KeepsItsBody) {
  boost::asio::io_context io;
  ScriptedTransport transport{{{429, {{"retry-after", "inf"}}, R"({"message": "slow down"})"}}, {}};
  FakeTime time;
  auto text = run_until_done(io, [](Rest rest) -> awaitable<Result<std::string>> {
    auto reply = co_await get(rest, "/x");
    if (!reply) co_return reply.error();
    co_return co_await reply->text();
  }(make_rest(transport, time)));
  ASSERT_TRUE(text) << text.error().chain();
  EXPECT_EQ(*text, R"({"message": "slow down"})");
}

TEST(RestSend, TheSixth429BecomesItsStatusError) {
  boost::asio::io_context io;
  ScriptedTransport transport{{too_many}, {}};
  FakeTime time;
  auto user = run_until_done(io, me(make_rest(transport, time)));
  ASSERT_FALSE(user);
  // me() turns a final 429 into a status error naming the full URL.
  EXPECT_EQ(user.error().outer(),
            "HTTP status client error (429 Too Many Requests) for url (https://api.test/api/v10/users/@me)");
  EXPECT_EQ(transport.sent.size(), 6u);
}

// The token is sent verbatim, surrounding spaces and tab included, as the only header.
TEST(RestSend, AuthorizationIsTheTokenExactly) {
  boost::asio::io_context io;
  ScriptedTransport transport{{ok}, {}};
  FakeTime time;
  const auto rest = make_rest(transport, time, " mfa.tok\ten ");
  auto reply = run_until_done(io, get(rest, "/x"));
  ASSERT_TRUE(reply);
  ASSERT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(transport.sent[0].url, std::string(base) + "/x");
  EXPECT_EQ(transport.sent[0].headers, (net::Headers{{"Authorization", " mfa.tok\ten "}}));
  // auth replaces an Authorization the builder may have set, in any letter case.
  const auto twice = rest.auth(net::Request::get("https://x.test/").header("authorization", "other"));
  // A lowercase "authorization" set by the builder is replaced, leaving a single "Authorization"
  // entry.
  EXPECT_EQ(twice.headers, (net::Headers{{"Authorization", " mfa.tok\ten "}}));
}

TEST(RestSend, ATokenWithAControlCharacterSendsNothing) {
  // The explicit length keeps the NUL byte that a plain C string would end at.
  const std::string tokens[] = {"tok\r\nX-Injected: 1", "tok\x7f", std::string("tok\0", 4), "\x1b[2J"};
  for (const auto& token : tokens) {
    SCOPED_TRACE(token);
    boost::asio::io_context io;
    ScriptedTransport transport{{ok}, {}};
    FakeTime time;
    auto reply = run_until_done(io, get(make_rest(transport, time, token), "/x"));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().outer(), "builder error");
    EXPECT_TRUE(transport.sent.empty());
  }
}

// A transport error comes back with its context after one call and no sleep.
TEST(RestSend, TransportFailuresAreNotRetried) {
  boost::asio::io_context io;
  int calls = 0;
  FakeTime time;
  auto failing = [&calls](net::Request r) -> awaitable<Result<net::Response>> {
    ++calls;
    co_return Error("connection refused").context("error sending request for url (" + r.url + ")");
  };
  auto rest = Rest::create("tok", {base, std::nullopt, failing, time.sleeper(), time.clock()});
  ASSERT_TRUE(rest);
  auto reply = run_until_done(io, get(*rest, "/x"));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().outer(), "error sending request for url (https://api.test/api/v10/x)");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(time.slept.empty());
}

// A transport whose replies the test hands out one by one.
struct HeldTransport {
  // Started URLs and pending senders share an index, so the test answers a request by its start
  // position.
  std::vector<std::string> started;
  std::vector<async::OneshotSender<Result<net::Response>>> pending;

  Transport transport() {
    return [this](net::Request request) { return serve(this, std::move(request)); };
  }
  // Taking self as a parameter keeps the pointer in the coroutine frame, which outlives the
  // calling lambda once the coroutine suspends.
  static awaitable<Result<net::Response>> serve(HeldTransport* self, net::Request request) {
    auto [tx, rx] = async::make_oneshot<Result<net::Response>>();
    self->started.push_back(request.url);
    self->pending.push_back(std::move(tx));
    // Suspends until the test sends a reply; an empty receive becomes a "dropped" error.
    auto reply = co_await rx.recv();
    if (!reply) co_return Error("dropped");
    co_return std::move(*reply);
  }
};

// A body that never arrives: reading it would hang the test.
class EndlessBody final : public net::BodySource {
 public:
  // Reading the body flags a failure, which proves that a permit is freed by the headers alone.
  awaitable<Result<std::string>> read_all(std::size_t) override {
    ADD_FAILURE() << "the body was read";
    co_return std::string();
  }
};

// The gate: a global 429 makes later requests of the same Rest (and its clones) pause until
// its instant; it moves only forward; another Rest never sees it.
TEST(RestSend, TheGlobalGate) {
  const net::Headers global_5{{"retry-after", "5"}, {"x-ratelimit-global", "true"}};
  const Canned first_global{429, global_5, "{}"};
  boost::asio::io_context io;
  FakeTime time;
  const auto t0 = time.now;

  // A global 429 with a 5.1 s wait; a clone's request one second later pauses 4.1 s.
  ScriptedTransport a_transport{{first_global, ok}, {}};
  const auto a = make_rest(a_transport, time);
  ASSERT_TRUE(run_until_done(io, get(a, "/x")));
  // 5 s from the header plus 0.1 s.
  EXPECT_TRUE(waits_are(time.slept, {5.1}));
  time.now = t0 + std::chrono::seconds(1);
  time.slept.clear();
  ASSERT_TRUE(run_until_done(io, get(a.clone(), "/x")));
  // The gate stands at t0 + 5.1, so the clone, one second later, waits 4.1 s.
  EXPECT_TRUE(waits_are(time.slept, {4.1}));

  // Another Rest made the same way does not wait.
  ScriptedTransport b_transport{{ok}, {}};
  time.now = t0 + std::chrono::seconds(1);
  time.slept.clear();
  // A separately created Rest has its own gate.
  ASSERT_TRUE(run_until_done(io, get(make_rest(b_transport, time), "/x")));
  EXPECT_TRUE(time.slept.empty());

}

// poll runs only handlers that are ready, so coroutines waiting on pending replies stay suspended.
// restart is needed because the loop stops each time it runs out of ready work.
void run_ready(boost::asio::io_context& io) {
  io.restart();
  io.poll();
}

// The coroutine lambda takes its arguments by value so they live in its frame; out must outlive
// the loop run.
void spawn_get(boost::asio::io_context& io, const Rest& rest, std::string path,
               std::optional<Result<net::Response>>& out) {
  boost::asio::co_spawn(io, [](Rest r, std::string path, std::optional<Result<net::Response>>& out) -> awaitable<void> {
    out.emplace(co_await get(r, path));
  }(rest, std::move(path), out), boost::asio::detached);
}

net::Response reply(unsigned status, net::Headers headers = {}) {
  return net::Response::with_body(status, std::move(headers), "u", "{}");
}

// A request already past the gate when another pushes it to t0 + 10 s then gets a global 429
// of its own with a 5.1 s wait at t0: the gate stays at the later instant.
TEST(RestSend, TheGateOnlyMovesForward) {
  boost::asio::io_context io;
  HeldTransport transport;
  FakeTime time;
  const auto t0 = time.now;
  auto rest = Rest::create("tok", {base, std::nullopt, transport.transport(), time.sleeper(), time.clock()});
  ASSERT_TRUE(rest);
  std::optional<Result<net::Response>> early, pusher, late;
  spawn_get(io, *rest, "/early", early);
  run_ready(io);
  spawn_get(io, *rest, "/pusher", pusher);
  run_ready(io);
  ASSERT_EQ(transport.started.size(), 2u);

  // The pusher's global 429 of 9.9 s at t0 sets the gate to t0 + 10.0, then the pusher retries.
  transport.pending[1].send(reply(429, {{"retry-after", "9.9"}, {"x-ratelimit-global", "true"}}));
  run_ready(io);
  ASSERT_EQ(transport.started.size(), 3u);
  transport.pending[2].send(reply(200));
  run_ready(io);
  ASSERT_TRUE(pusher.has_value());

  // Puts the clock back at t0, so the early request's global 429 would set the gate to t0 + 5.1,
  // before the present one.
  time.now = t0;
  transport.pending[0].send(reply(429, {{"retry-after", "5"}, {"x-ratelimit-global", "true"}}));
  run_ready(io);
  ASSERT_EQ(transport.started.size(), 4u);
  transport.pending[3].send(reply(200));
  run_ready(io);
  ASSERT_TRUE(early.has_value());

  time.now = t0 + std::chrono::seconds(1);
  time.slept.clear();
  spawn_get(io, *rest, "/late", late);
  run_ready(io);
  // The gate stayed at t0 + 10.0, so a request at t0 + 1 waits 9.0 s.
  EXPECT_TRUE(waits_are(time.slept, {9.0}));
  ASSERT_EQ(transport.started.size(), 5u);
  transport.pending[4].send(reply(200));
  run_ready(io);
  EXPECT_TRUE(late.has_value());
}

// The next request goes at once when the 429 was not global (only the exact value "true" is),
// or when the gate's instant has passed (the gate is then emptied).
TEST(RestSend, NoPauseWithoutALiveGlobalLimit) {
  struct Case {
    const char* global;
    std::chrono::seconds later;
  } cases[] = {{"True", 0s}, {"TRUE", 0s}, {"1", 0s}, {"yes", 0s}, {"true", 30s}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.global);
    boost::asio::io_context io;
    FakeTime time;
    const auto t0 = time.now;
    ScriptedTransport transport{{{429, {{"retry-after", "1"}, {"x-ratelimit-global", c.global}}, "{}"}, ok}, {}};
    const auto rest = make_rest(transport, time);
    ASSERT_TRUE(run_until_done(io, get(rest, "/x")));
    time.now = t0 + c.later;
    time.slept.clear();
    ASSERT_TRUE(run_until_done(io, get(rest, "/x")));
    EXPECT_TRUE(time.slept.empty());
  }
}

// Only four requests are in flight at once. A permit is freed when a reply's headers arrive or the
// request fails, and waiters start in arrival order.
TEST(RestSend, TheFifthRequestStartsWhenOneOfFourHasItsHeaders) {
  boost::asio::io_context io;
  HeldTransport transport;
  FakeTime time;
  auto rest = Rest::create("tok", {base, std::nullopt, transport.transport(), time.sleeper(), time.clock()});
  ASSERT_TRUE(rest);
  std::vector<std::optional<Result<net::Response>>> replies(6);
  for (int i = 0; i < 6; ++i) spawn_get(io, *rest, test::numbered("/", i), replies[i]);
  run_ready(io);
  ASSERT_EQ(transport.started.size(), 4u);

  // Headers of the second request arrive; its body stays unread.
  transport.pending[1].send(net::Response(200, {}, "u", std::make_unique<EndlessBody>()));
  run_ready(io);
  ASSERT_TRUE(replies[1].has_value());
  ASSERT_EQ(transport.started.size(), 5u);
  EXPECT_EQ(transport.started[4], std::string(base) + "/4") << "waiters go first come, first served";

  // A failure frees a permit the same way.
  transport.pending[0].send(Error("reset"));
  run_ready(io);
  ASSERT_EQ(transport.started.size(), 6u);
  EXPECT_EQ(transport.started[5], std::string(base) + "/5");
  for (std::size_t i = 2; i < 6; ++i) transport.pending[i].send(reply(200));
  run_ready(io);
  for (const auto& r : replies) EXPECT_TRUE(r.has_value());
}

// Placeholders are filled in order with percent-encoded values: a space becomes %20 and "/"
// becomes %2F, while "@" and "." stay. Values of "", "." and ".." are refused as builder errors
// because they would change the path's shape.
TEST(RestUrl, EncodesValuesAndRefusesShapeChangers) {
  ScriptedTransport transport{{ok}, {}};
  FakeTime time;
  const auto rest = make_rest(transport, time);
  EXPECT_EQ(rest.url("/channels/{}/messages?limit={}&before={}", {"123", "50", "9 9"}).value_or(std::string()),
            std::string(base) + "/channels/123/messages?limit=50&before=9%209");
  EXPECT_EQ(rest.url("/guilds/{}/channels", {"../users/@me"}).value_or(std::string()),
            std::string(base) + "/guilds/..%2Fusers%2F@me/channels");
  for (const char* bad : {"", ".", ".."}) {
    SCOPED_TRACE(bad);
    auto url = rest.url("/guilds/{}/channels", {bad});
    ASSERT_FALSE(url);
    EXPECT_EQ(url.error().outer(), "builder error");
  }
  boost::asio::io_context io;
  // A refused value fails the call before anything is sent.
  auto channels = run_until_done(io, guild_channels(rest, ".."));
  ASSERT_FALSE(channels);
  EXPECT_EQ(channels.error().outer(), "builder error");
  EXPECT_TRUE(transport.sent.empty());
}

}  // namespace
}  // namespace kestrel::rest
