/*
 * Tests Rest::download_bytes against the loopback FakeService over TLS. Files must come back
 * byte-exact with no authorization header, while API calls keep the token. HTTP failures are
 * reported after one request, only https addresses with a host are sent, and bodies past a size
 * limit fail without waiting for the rest. The Download fixture builds a Rest that trusts the
 * fake's CA, and file_url points at the fake's /files/ path. Each test routes replies first, then
 * drives the client on io with run_until_done and inspects the fake's request and connection
 * records.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "async/run_until_done.hpp"
#include "fake_service/fake_service.hpp"
#include "fake_service/image_files.hpp"
#include "image/sample_images.hpp"
#include "platform/async/interval.hpp"
#include "platform/image/decode.hpp"
#include "rest/rest.hpp"
#include "rest/servers.hpp"
#include "rest/users.hpp"
#include "types/user_agent.hpp"

namespace kestrel::rest {
namespace {

using fake::FakeService;
using fake::Reply;
using kestrel::testing::run_until_done;
namespace samples = image::samples;

std::string text_of(const samples::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Downloads from the loopback fake, through the same account's client as its REST calls.
class Download : public ::testing::Test {
 protected:
  Rest rest_with(std::string token) {
    auto tls = net::TlsContext::with_roots(fake.ca_pem());
    EXPECT_TRUE(tls);
    // The last three slots, which make_rest fills with transport, sleeper and clock, are left
    // empty here, so calls reach the fake over the TLS context given.
    auto rest = Rest::create(std::move(token), {fake.origin() + "/api/v10", *tls, {}, {}, {}});
    EXPECT_TRUE(rest);
    return *rest;
  }
  std::string file_url(std::string_view name) const { return fake.origin() + "/files/" + std::string(name); }

  boost::asio::io_context io;
  FakeService fake;
};

TEST_F(Download, ImageFilesArriveWholeWithoutTheToken) {
  const image::Image picture = samples::blocks(2, 2, 3, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}});
  const struct {
    const char* name;
    samples::Bytes bytes;
  } files[] = {
      {"a.png", samples::png_file(picture)},
      {"b.jpg", samples::jpeg_file(picture)},
      {"c.gif", samples::gif_file({picture})},
      {"d.webp", samples::webp_file(picture)},
  };
  const Rest rest = rest_with("secret.token");
  fake.route("GET", "/api/v10/users/@me", Reply::json(200, R"({"id": "42", "username": "kes"})"));
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    // Each file is routed and then fetched in turn, so the fake's log holds the four downloads in
    // order before the API call.
    fake::serve_file(fake, "/files/" + std::string(f.name), text_of(f.bytes));
    auto bytes = run_until_done(io, rest.download_bytes(file_url(f.name)));
    ASSERT_TRUE(bytes) << bytes.error().chain();
    EXPECT_EQ(*bytes, f.bytes);
    auto decoded = image::decode(*bytes);
    ASSERT_TRUE(decoded) << decoded.error().chain();
    EXPECT_EQ(decoded->width, 6u);
    EXPECT_EQ(decoded->height, 6u);
  }
  // One authenticated call after the downloads shows the token still goes with API requests; it is
  // the fifth logged request.
  ASSERT_TRUE(run_until_done(io, me(rest)));

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(requests[i].method, "GET");
    // No authorization header may reach a file address, even though the same client holds a token.
    EXPECT_EQ(requests[i].header("authorization"), std::nullopt) << requests[i].target;
    EXPECT_EQ(requests[i].header("user-agent"), std::string(types::USER_AGENT));
  }
  EXPECT_EQ(requests[4].header("authorization"), "secret.token");
  EXPECT_EQ(fake.connections_accepted(), 1u) << "downloads share the account's pooled connection";
}

TEST_F(Download, FailuresAreTheClientsOwnAndNeverRetried) {
  // The 429 carries a retry delay in both body and header, yet the download must fail after the
  // single request counted below.
  fake.route("GET", "/files/busy.png", Reply::json(429, R"({"retry_after": 0.01})").header("retry-after", "0.01"));
  fake::serve_file(fake, "/files/page.html", "<html>hi</html>");
  const struct {
    const char* name;
    std::string file;
    std::string outer;
    std::string body;  // for a success
  } cases[] = {
      {"missing", "gone.png", "HTTP status client error (404 Not Found) for url (" + file_url("gone.png") + ")", ""},
      {"rate limited", "busy.png",
       "HTTP status client error (429 Too Many Requests) for url (" + file_url("busy.png") + ")", ""},
      // Whether it is a picture is for the decoder to say.
      {"not a picture", "page.html", "", "<html>hi</html>"},
  };
  const Rest rest = rest_with("t");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = fake.requests().size();
    auto bytes = run_until_done(io, rest.download_bytes(file_url(c.file)));
    EXPECT_EQ(fake.requests().size(), before + 1) << "exactly one request";
    // An empty expected outer error marks a case that must succeed with c.body.
    if (c.outer.empty()) {
      ASSERT_TRUE(bytes) << bytes.error().chain();
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.body);
    } else {
      ASSERT_FALSE(bytes);
      // Only the outermost error text is compared; the chain beneath it may add detail.
      EXPECT_EQ(bytes.error().outer(), c.outer);
    }
  }
}

TEST_F(Download, OnlyHttpsAddressesWithAHostLeaveTheProgram) {
  const Rest rest = rest_with("t");
  const std::string port = std::to_string(fake.port());
  // Covers plain http to the fake's real port, other schemes, a missing host, relative or empty
  // text, and userinfo in an https address.
  for (const std::string& url : std::vector<std::string>{"http://127.0.0.1:" + port + "/files/a.png", "ftp://127.0.0.1/a.png",
                                "https:///files/a.png", "https://", "not a url", "", "/files/a.png",
                                "https://user:pw@127.0.0.1:" + port + "/a.png", "file:///etc/passwd"}) {
    SCOPED_TRACE(url);
    auto bytes = run_until_done(io, rest.download_bytes(url));
    ASSERT_FALSE(bytes);
    // Every case fails while the request is built, before any connection, as the two checks after
    // the loop confirm.
    EXPECT_EQ(bytes.error().outer(), "builder error");
  }
  EXPECT_EQ(fake.connections_accepted(), 0u);
  EXPECT_TRUE(fake.requests().empty());
}

// The limits are checked on small bodies, given a small limit, so that the test never waits on
// how fast a loaded machine moves tens of MiB through TLS while the client's deadlines run.
constexpr std::size_t small_limit = 64 << 10;

Reply chunked_file(std::string_view name, std::size_t size) {
  Reply reply = fake::file_reply(name, std::string(size, 'x'));
  // Chunked, so no content-length gives the size in advance and the limit has to be enforced while
  // reading.
  reply.chunked = true;
  return reply;
}

// Headers that declare `size` bytes, and none of them sent.
Reply declared_file(std::string_view name, std::size_t size) {
  Reply reply = fake::file_reply(name, "");
  reply.headers.emplace_back("content-length", std::to_string(size));
  // The body never arrives, so the client can only fail promptly by judging the declared length
  // alone.
  reply.stall_body = true;
  return reply;
}

TEST_F(Download, ABodyPastItsLimitIsCutOffAndFails) {
  // A body of exactly the limit must be accepted, so the limit is inclusive.
  fake.route("GET", "/files/full.png", chunked_file("full.png", small_limit));
  fake.route("GET", "/files/past.png", chunked_file("past.png", small_limit + 1));
  // Not chunked, so this reply declares its over-limit size in content-length, which lets a client
  // refuse it from the headers.
  fake.route("GET", "/files/declared.png", fake::file_reply("declared.png", std::string(small_limit + 1, 'x')));
  const Rest rest = rest_with("t");

  auto full = run_until_done(io, rest.download_bytes(file_url("full.png"), small_limit));
  ASSERT_TRUE(full) << full.error().chain();
  EXPECT_EQ(full->size(), small_limit);
  for (const char* name : {"past.png", "declared.png"}) {
    SCOPED_TRACE(name);
    auto past = run_until_done(io, rest.download_bytes(file_url(name), small_limit));
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().outer(), "error decoding response body");
  }
}

TEST_F(Download, NoLimitAskedForGoesPast32MiB) {
  const std::size_t limit = Rest::download_limit;
  ASSERT_EQ(limit, std::size_t{32} << 20);
  fake.route("GET", "/files/big.png", declared_file("big.png", limit + 1));
  const Rest rest = rest_with("t");
  for (const std::size_t asked : {limit, 2 * limit}) {
    SCOPED_TRACE(asked);
    auto bytes = run_until_done(io, rest.download_bytes(file_url("big.png"), asked));
    ASSERT_FALSE(bytes);
    // Both asks fail naming 32 MiB, so a limit above download_limit is capped there, and the
    // declared length decides it without waiting on the stalled body.
    EXPECT_EQ(bytes.error().chain(), "error decoding response body: body larger than 32 MiB");
  }
}

TEST_F(Download, ABodyWithoutADeclaredSizeIsNoLongerReadOnceItPassesItsLimit) {
  // Twice the limit of a chunked body four times the limit arrive, then nothing more: a client
  // that read on towards its HTTP client's own limit would wait out the 30 s of silence and
  // fail on that instead.
  Reply stalled = chunked_file("endless.png", 4 * small_limit);
  stalled.stall_body = true;
  fake.route("GET", "/files/endless.png", stalled);
  const Rest rest = rest_with("t");

  auto bytes = run_until_done(io, rest.download_bytes(file_url("endless.png"), small_limit));
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().chain(), "error decoding response body: body limit exceeded");
}

// Four REST calls waiting on slow replies hold every permit; a download does not need one.
TEST_F(Download, GoesOnWhileSlowRestCallsHoldEveryPermit) {
  Reply slow = Reply::json(200, "[]");
  // Each guilds call waits 1.5 s at the fake, far longer than the download should take.
  slow.delay = std::chrono::milliseconds(1500);
  fake.route("GET", "/api/v10/users/@me/guilds", slow);
  fake::serve_file(fake, "/files/a.png", text_of(samples::png_file(samples::solid(2, 2, {1, 2, 3}))));
  const Rest rest = rest_with("t");

  std::atomic<int> rest_done = 0;
  for (int i = 0; i < 4; ++i) {
    // Each call runs on its own detached coroutine with a clone of the client, and bumps the
    // shared counter when its reply lands.
    boost::asio::co_spawn(io, [](Rest r, std::atomic<int>& done) -> awaitable<void> {
      (void)co_await guilds(r);
      ++done;
    }(rest.clone(), rest_done), boost::asio::detached);
  }
  int rest_done_at_download = -1;
  bool downloaded = false;
  auto download = [&]() -> awaitable<void> {
    // Wait until all four calls are at the fake, each holding its permit.
    for (int i = 0; i < 200 && fake.requests().size() < 4; ++i) co_await async::sleep_for(std::chrono::milliseconds(5));
    auto bytes = co_await rest.download_bytes(file_url("a.png"));
    downloaded = bytes.has_value();
    rest_done_at_download = rest_done.load();
  };
  run_until_done(io, download());
  EXPECT_TRUE(downloaded);
  EXPECT_EQ(rest_done_at_download, 0) << "the download finished before any slow call";
  EXPECT_EQ(rest_done.load(), 4);
}

}  // namespace
}  // namespace kestrel::rest
