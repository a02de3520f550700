/*
 * Runs the REST operations end to end against FakeService, a loopback HTTPS fake whose CA the
 * client is made to trust, and checks both what the client sends and how it reports failures.
 * Tests route a method and path to canned replies, run one operation to completion on io, then
 * read the fake's request log and count of accepted connections. Errors are checked layer by
 * layer: outer() for the top message, chain() and messages() for the whole stack, and innermost()
 * for the deepest cause. Further tests cover header injection through the token, 429 retries, the
 * permits shared by clones across threads, the API base override from the environment, and
 * requests that wait out a rate limit without holding a permit.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <atomic>
#include <thread>
#include <vector>

#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "async/run_until_done.hpp"
#include "fake_service/fake_service.hpp"
#include "rest/messages.hpp"
#include "rest/rest.hpp"
#include "rest/servers.hpp"
#include "rest/users.hpp"
#include "types/user_agent.hpp"

namespace kestrel::rest {
namespace {

using fake::FakeService;
using fake::Reply;
using kestrel::testing::run_until_done;

// The six operations against the loopback fake, over real TLS.
class RestOperations : public ::testing::Test {
 protected:
  // Builds a client that trusts only the fake's CA and points at the fake's origin plus the API
  // prefix, leaving the remaining settings empty. Failures are recorded with EXPECT, so the test
  // goes on after them.
  Rest rest_with(std::string token) {
    auto tls = net::TlsContext::with_roots(fake.ca_pem());
    EXPECT_TRUE(tls);
    auto rest = Rest::create(std::move(token), {base(), *tls, {}, {}, {}});
    EXPECT_TRUE(rest);
    return *rest;
  }
  // The client's base URL. Fake routes are keyed by the full path, so they repeat the /api/v10
  // prefix themselves.
  std::string base() const { return fake.origin() + "/api/v10"; }

  boost::asio::io_context io;
  FakeService fake;
};

const char* user_json = R"({"id": "42", "username": "kes", "global_name": null})";

TEST_F(RestOperations, MeSendsTheTokenAndUserAgentAndReadsTheUser) {
  fake.route("GET", "/api/v10/users/@me", Reply::json(200, user_json));
  auto user = run_until_done(io, me(rest_with("secret.token")));
  ASSERT_TRUE(user) << user.error().chain();
  EXPECT_EQ(user->id, "42");
  EXPECT_EQ(user->username, "kes");
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The token goes into the authorization header exactly as given, with no scheme added in front.
  EXPECT_EQ(requests[0].header("authorization"), "secret.token");
  EXPECT_EQ(requests[0].header("user-agent"), std::string(types::USER_AGENT));
}

TEST_F(RestOperations, MeFailures) {
  struct Case {
    const char* name;
    Reply reply;
    std::string outer;
    // find with an empty inner text matches any chain, so the status cases check only the outer
    // message.
    const char* inner;  // part of the chain below
  } cases[] = {
      {"user lacking id", Reply::json(200, R"({"username": "kes"})"), "parse me", "error decoding response body"},
      {"not JSON", Reply::json(200, "<html>"), "parse me", "error decoding response body"},
      {"refused token", Reply::json(401, R"({"message": "401: Unauthorized"})"),
       "HTTP status client error (401 Unauthorized) for url (" + base() + "/users/@me)", ""},
      {"server error", Reply::json(502, ""), "HTTP status server error (502 Bad Gateway) for url (" + base() + "/users/@me)",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Re-routing the same path replaces the previous case's reply, so one fake serves every case.
    fake.route("GET", "/api/v10/users/@me", c.reply);
    auto user = run_until_done(io, me(rest_with("t")));
    ASSERT_FALSE(user);
    // A body that can't be decoded yields "parse me", while a refused or failed status yields the
    // status text with the URL.
    EXPECT_EQ(user.error().outer(), c.outer);
    EXPECT_NE(user.error().chain().find(c.inner), std::string::npos) << user.error().chain();
  }
}

// Guild "2" is sent before "1" and must stay first, so the client keeps the service's order and
// applies no sorting.
TEST_F(RestOperations, ListsComeInTheServicesOrder) {
  fake.route("GET", "/api/v10/users/@me/guilds", Reply::json(200, R"([{"id": "2", "name": "b"}, {"id": "1", "name": "a"}])"));
  fake.route("GET", "/api/v10/users/@me/channels", Reply::json(200, R"([{"id": "7", "type": 1}])"));
  fake.route("GET", "/api/v10/guilds/2/channels", Reply::json(200, R"([{"id": "8", "type": 0, "name": "general"}])"));
  fake.route("GET", "/api/v10/channels/8/messages",
             Reply::json(200, R"([{"id": "100", "channel_id": "8", "author": {"id": "42", "username": "kes"},
                                   "content": "hi", "timestamp": "2024-01-01T00:00:00+00:00"}])"));
  const auto rest = rest_with("t");
  auto guild_list = run_until_done(io, guilds(rest));
  ASSERT_TRUE(guild_list) << guild_list.error().chain();
  ASSERT_EQ(guild_list->size(), 2u);
  EXPECT_EQ((*guild_list)[0].id, "2");
  auto dm_list = run_until_done(io, dms(rest));
  ASSERT_TRUE(dm_list) << dm_list.error().chain();
  EXPECT_EQ(dm_list->at(0).id, "7");
  auto channels = run_until_done(io, guild_channels(rest, "2"));
  ASSERT_TRUE(channels) << channels.error().chain();
  EXPECT_EQ(channels->at(0).name, std::optional<std::string>("general"));
  auto page = run_until_done(io, messages(rest, "8", 50));
  ASSERT_TRUE(page) << page.error().chain();
  EXPECT_EQ(page->at(0).content, "hi");
  // A first page with no before id puts only the limit in the query.
  EXPECT_EQ(fake.requests().back().target, "/api/v10/channels/8/messages?limit=50");
  // One accepted connection served all four requests made through this client, so the connection
  // was reused.
  EXPECT_EQ(fake.connections_accepted(), 1u) << "clones and calls share the pooled connection";

  // One entry missing its required fields fails the whole page as "parse messages"; the entry is
  // not just skipped.
  fake.route("GET", "/api/v10/channels/8/messages", Reply::json(200, R"([{"id": "100"}])"));
  page = run_until_done(io, messages(rest, "8", 50));
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().outer(), "parse messages");
}

TEST_F(RestOperations, DeleteMessage) {
  // A 204 with an empty body must count as a successful delete.
  fake.route("DELETE", "/api/v10/channels/8/messages/100", Reply{204, {}, "", {}, false, false, false, false});
  fake.route("DELETE", "/api/v10/channels/8/messages/404", Reply::json(404, R"({"message": "Unknown Message"})"));
  const auto rest = rest_with("t");
  auto deleted = run_until_done(io, delete_message(rest, "8", "100"));
  EXPECT_TRUE(deleted) << deleted.error().chain();
  auto missing = run_until_done(io, delete_message(rest, "8", "404"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().outer(),
            "HTTP status client error (404 Not Found) for url (" + base() + "/channels/8/messages/404)");
  // front() is the first request recorded, the delete of message 100.
  EXPECT_EQ(fake.requests().front().method, "DELETE");
}

// A refusal carries the service's own reason beneath the status text, when its body gives one,
// for operations that read a reply's body and for those that look at the status alone; its
// innermost cause is that reason, else the status line.
TEST_F(RestOperations, ARefusalCarriesTheServicesReason) {
  struct Case {
    const char* name;
    Reply reply;
    const char* reason;  // nullptr: the status alone
    const char* innermost;
  } cases[] = {
      {"message and code", Reply::json(403, R"({"message": "Missing Permissions", "code": 50013})"),
       "Missing Permissions (50013)", "Missing Permissions (50013)"},
      {"code as a string", Reply::json(404, R"({"message": "Unknown Message", "code": "10008"})"),
       "Unknown Message (10008)", "Unknown Message (10008)"},
      {"message alone", Reply::json(500, R"({"message": "Internal Server Error"})"), "Internal Server Error",
       "Internal Server Error"},
      {"a code that is no number", Reply::json(400, R"({"message": "Bad", "code": [1]})"), "Bad", "Bad"},
      {"message not a string", Reply::json(403, R"({"message": 5, "code": 1})"), nullptr, "403 Forbidden"},
      {"an array", Reply::json(403, R"([{"message": "no"}])"), nullptr, "403 Forbidden"},
      {"a page that is not JSON", Reply{502, {}, "<html>Bad Gateway</html>", {}, false, false, false, false}, nullptr,
       "502 Bad Gateway"},
      {"no body", Reply::json(503, ""), nullptr, "503 Service Unavailable"},
      {"a status without a phrase", Reply::json(599, ""), nullptr, "599"},
  };
  const auto rest = rest_with("t");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.route("GET", "/api/v10/users/@me", c.reply);
    fake.route("DELETE", "/api/v10/channels/8/messages/9", c.reply);
    auto user = run_until_done(io, me(rest));
    auto deleted = run_until_done(io, delete_message(rest, "8", "9"));
    ASSERT_FALSE(user);
    ASSERT_FALSE(deleted);
    // A call that reads the reply body (me) and one that looks only at the status (delete_message)
    // must report the refusal the same way.
    for (const Error& error : {user.error(), deleted.error()}) {
      // rfind with position 0 succeeds only at the start, so this checks that the outer message
      // begins with "HTTP status ".
      EXPECT_EQ(error.outer().rfind("HTTP status ", 0), 0u) << error.chain();
      if (c.reason) {
        // With a usable reason the chain has exactly two layers, the status text and then the
        // reason. For example, message "Missing Permissions" with code 50013 or "10008" becomes
        // "Missing Permissions (50013)", and a code that is not a number is dropped.
        EXPECT_EQ(error.messages(), (std::vector<std::string>{error.outer(), c.reason}));
      } else {
        // Without a usable reason only the status layer remains, so innermost() falls back to the
        // status line, or to the bare number when the status has no standard phrase, as 599 shows.
        EXPECT_EQ(error.messages().size(), 1u) << error.chain();
      }
      EXPECT_EQ(error.innermost(), c.innermost);
    }
  }
}

// A token holding CR LF is refused while the request is built, before any connection is made. The
// good token's request afterwards is then the only one the fake sees.
TEST_F(RestOperations, ATokenWithCrLfSendsZeroBytes) {
  fake.route("GET", "/api/v10/users/@me", Reply::json(200, user_json));
  auto user = run_until_done(io, me(rest_with("tok\r\nX-Injected: 1")));
  ASSERT_FALSE(user);
  EXPECT_EQ(user.error().outer(), "builder error");
  ASSERT_TRUE(run_until_done(io, me(rest_with("tok"))));
  // One connection and one request in all, both from the second client; the first never reached
  // the fake.
  EXPECT_EQ(fake.connections_accepted(), 1u) << "only the good token's request connected";
  EXPECT_EQ(fake.requests().size(), 1u);
}

TEST_F(RestOperations, A429IsRetriedOverTheWire) {
  // The 429 carries a short retry-after of 0.01 seconds; the client waits it out and repeats the
  // request, so the fake records two requests.
  fake.route("GET", "/api/v10/users/@me",
             std::vector<Reply>{Reply::json(429, R"({"retry_after": 0.01})").header("retry-after", "0.01"),
                                Reply::json(200, user_json)});
  auto user = run_until_done(io, me(rest_with("t")));
  ASSERT_TRUE(user) << user.error().chain();
  EXPECT_EQ(fake.requests().size(), 2u);
}

// Clones used at once from several worker threads: all succeed, and the four permits bound the
// session to four connections (a small reply comes whole with its headers, so its connection is
// back in the pool before the permit is).
TEST_F(RestOperations, ClonesOnWorkerThreadsShareFourPermits) {
  Reply slow = Reply::json(200, user_json);
  slow.delay = std::chrono::milliseconds(20);
  fake.route("GET", "/api/v10/users/@me", slow);
  const auto rest = rest_with("t");
  std::atomic<int> succeeded = 0;
  // Sixteen coroutines are spawned on one io_context, each with its own clone, before any thread
  // runs it.
  for (int i = 0; i < 16; ++i) {
    // The clone and the counter are passed as arguments to the coroutine lambda, so they live in
    // the coroutine frame; captures would dangle once the temporary lambda object is gone.
    boost::asio::co_spawn(io, [](Rest r, std::atomic<int>& ok) -> awaitable<void> {
      if (auto user = co_await me(r)) ++ok;
    }(rest.clone(), succeeded), boost::asio::detached);
  }
  std::vector<std::thread> workers;
  // Four threads run the same context at once, so the clones really are used concurrently; each
  // run() returns once no work is left, and the joins wait for all sixteen requests.
  for (int t = 0; t < 4; ++t) workers.emplace_back([this] { io.run(); });
  for (auto& w : workers) w.join();
  EXPECT_EQ(succeeded.load(), 16);
  EXPECT_EQ(fake.requests().size(), 16u);
  // LE, not EQ: the permits cap the connections at four, but fewer may be opened.
  EXPECT_LE(fake.connections_accepted(), 4u);
}

TEST(RestTransport, AnUnreachableServiceIsASendingError) {
  boost::asio::io_context io;
  std::string base;
  {
    // The fake is destroyed at the end of this block, so base names a closed port and the
    // connection attempt fails.
    FakeService gone;  // a port that was just free and is closed again
    base = gone.origin() + "/api/v10";
  }
  auto rest = Rest::create("t", {base, std::nullopt, {}, {}, {}});
  ASSERT_TRUE(rest);
  auto user = run_until_done(io, me(*rest));
  ASSERT_FALSE(user);
  // A failed connection is reported as a sending error that names the full URL, not as a status
  // error.
  EXPECT_EQ(user.error().outer(), "error sending request for url (" + base + "/users/@me)");
}

#if KESTREL_ENDPOINT_OVERRIDES
// The way end-to-end runs reach the fake: the base from KESTREL_API_BASE, the throwaway
// authority trusted through SSL_CERT_FILE, verification on as everywhere. The process's shared
// system roots are read from the environment once, by whichever client of the process came first
// (in this program, maybe a test that ran before this one), so the roots are read here as they
// would be then, from the environment this test sets.
TEST(RestEnvironment, ReachesTheFakeThroughTheEnvironment) {
  boost::asio::io_context io;
  FakeService fake;
  fake.route("GET", "/api/v10/users/@me", Reply::json(200, user_json));
  // Named for this process: two test trees may run at once on one machine.
  const std::string ca_file =
      ::testing::TempDir() + "kestrel_rest_ca_" + std::to_string(::getpid()) + ".pem";
  {
    std::ofstream out(ca_file);
    out << fake.ca_pem();
  }
  ::setenv("KESTREL_API_BASE", (fake.origin() + "/api/v10").c_str(), 1);
  ::setenv("SSL_CERT_FILE", ca_file.c_str(), 1);
  // The roots are read only after both variables are set, so SSL_CERT_FILE points them at the
  // fake's CA.
  auto roots = net::TlsContext::system_roots(net::RootSettings::from_environment());
  ASSERT_TRUE(roots) << roots.error().chain();
  Seams seams;  // the base stays the default, read from the environment
  seams.tls = *roots;
  // The environment is read when the client is created, so the variables can be unset right
  // afterwards without changing base_url().
  auto rest = Rest::create("t", std::move(seams));
  ::unsetenv("KESTREL_API_BASE");
  ::unsetenv("SSL_CERT_FILE");
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->base_url(), fake.origin() + "/api/v10");
  auto user = run_until_done(io, me(*rest));
  EXPECT_TRUE(user) << user.error().chain();
  // Deletes the temporary CA file written above.
  std::remove(ca_file.c_str());
}
#endif

// In the override build the variable's value is used with its trailing slash dropped. An unset or
// empty variable falls back to API_BASE in either build.
TEST(ApiBase, ReadsTheOverrideOnlyWhenBuiltWithIt) {
  ::unsetenv("KESTREL_API_BASE");
  EXPECT_EQ(api_base(), API_BASE);
  ::setenv("KESTREL_API_BASE", "https://127.0.0.1:8443/api/v10/", 1);
#if KESTREL_ENDPOINT_OVERRIDES
  EXPECT_EQ(api_base(), "https://127.0.0.1:8443/api/v10");
#else
  EXPECT_EQ(api_base(), API_BASE);
#endif
  ::setenv("KESTREL_API_BASE", "", 1);
  EXPECT_EQ(api_base(), API_BASE);
  ::unsetenv("KESTREL_API_BASE");
}


// Runs `io` in short slices until `done` holds or ten seconds pass; whether it held.
template <class Done>
bool run_until(boost::asio::io_context& io, Done done) {
  // The ten-second deadline keeps a condition that never holds from hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // restart() is needed because a context that has run out of work stays stopped, and later
  // run_for calls would return at once.
  io.restart();
  while (!done() && std::chrono::steady_clock::now() < deadline) io.run_for(std::chrono::milliseconds(5));
  return done();
}

TEST_F(RestOperations, RequestsWaitingOutALongRateLimitHoldNoPermit) {
  // Four requests answered 429 with nearly an hour's wait, as many as there are permits; the
  // replies go in turn, so the fifth request to the same address gets the user.
  const Reply limited = Reply::json(429, R"({"retry_after": 3500})").header("retry-after", "3500");
  // The fake answers these in turn: four 429s with a 3500-second wait, then the user for the fifth
  // request.
  fake.route("GET", "/api/v10/users/@me", {limited, limited, limited, limited, Reply::json(200, user_json)});
  fake.route("POST", "/api/v10/channels/20/messages",
             Reply::json(200, R"({"id": "900", "channel_id": "20", "author": {"id": "42", "username": "kes"},
                                  "content": "hi", "timestamp": "2024-05-01T12:00:00+00:00"})"));
  // Records each wait notice the client raises; the callback holds its own shared_ptr, so the
  // vector lives as long as the client needs it.
  auto notices = std::make_shared<std::vector<std::optional<std::chrono::steady_clock::duration>>>();
  auto tls = net::TlsContext::with_roots(fake.ca_pem());
  ASSERT_TRUE(tls);
  auto rest = Rest::create("t", {base(), *tls, {}, {}, {}}, [notices](auto wait) { notices->push_back(wait); });
  ASSERT_TRUE(rest);

  // Spawns a task and writes its result into a slot the test owns; the slot stays empty while the
  // task is unfinished.
  const auto spawn = [&](auto task, auto& into) {
    boost::asio::co_spawn(io, [](auto task, auto& into) -> async::awaitable<void> { into = co_await std::move(task); }(
                                  std::move(task), into),
                          boost::asio::detached);
  };
  std::vector<std::optional<Result<types::User>>> waiting(4);
  for (auto& slot : waiting) spawn(me(*rest), slot);
  // Waits until all four requests have reached the fake and at least one wait notice has arrived.
  ASSERT_TRUE(run_until(io, [&] { return fake.requests().size() == 4 && !notices->empty(); }));
  ASSERT_TRUE(notices->front());
  // The notice carries the remaining wait, which must be just under the 3500 seconds sent.
  EXPECT_GT(*notices->front(), std::chrono::seconds(3499));

  std::optional<Result<types::User>> fifth;
  std::optional<Result<Posted>> sent;
  spawn(me(*rest), fifth);
  spawn(send_message(*rest, "20", "hi", "1", std::nullopt), sent);
  // Both must finish while the first four are still waiting. If a waiting request held a permit,
  // the four waiters would use all four permits and these two would block until the ten-second
  // deadline.
  ASSERT_TRUE(run_until(io, [&] { return fifth && sent; })) << "a waiting request holds a permit";
  ASSERT_TRUE(*fifth) << fifth->error().chain();
  EXPECT_EQ((*fifth)->id, "42");
  ASSERT_TRUE(*sent) << sent->error().chain();
  ASSERT_TRUE((*sent)->message);
  EXPECT_EQ((*sent)->message->id, "900");
  // None of the first four has a result yet, because each is still inside its hour-long wait.
  for (const auto& slot : waiting) EXPECT_FALSE(slot) << "still waiting out its limit";
  // Every notice still carries a duration; per the message below, none yet marks a wait that has
  // ended.
  for (const auto& notice : *notices) EXPECT_TRUE(notice) << "no wait has ended yet";
  // Stops the context so the four waiters are not run any further.
  io.stop();
}

}  // namespace
}  // namespace kestrel::rest
