#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "async/run_until_done.hpp"
#include "fake_service/fake_service.hpp"
#include "fake_service/raw_tls_server.hpp"
#include "platform/net/https_client.hpp"
#include "support/data_file.hpp"

namespace kestrel::net {
namespace {

using namespace std::chrono_literals;
using fake::FakeService;
using fake::RawTlsServer;
using fake::Reply;
using testing::run_until_done;

constexpr const char* agent = "kestrel-test/1";

template <class Server>
HttpsClient client_trusting(const Server& fake, Timeouts timeouts = {}) {
  auto tls = TlsContext::with_roots(fake.ca_pem());
  EXPECT_TRUE(tls) << tls.error().chain();
  auto client = HttpsClient::create({agent, *tls, timeouts});
  EXPECT_TRUE(client);
  return *client;
}

// Sends the request and reads the whole body: status and text, or the failure's chain.
awaitable<Result<std::pair<unsigned, std::string>>> fetch(HttpsClient client, Request request) {
  auto response = co_await client.send(std::move(request));
  if (!response) co_return std::move(response).error();
  auto text = co_await response->text();
  if (!text) co_return std::move(text).error();
  co_return std::pair{response->status(), std::move(*text)};
}

class HttpsClientTest : public ::testing::Test {
 protected:
  boost::asio::io_context io;
  FakeService fake;
};

TEST_F(HttpsClientTest, ThreeRequestsShareOneConnection) {
  fake.route("GET", "/a", Reply::json(200, R"({"n":1})"));
  auto client = client_trusting(fake);
  for (int i = 0; i < 3; ++i) {
    auto got = run_until_done(io, fetch(client, Request::get(fake.origin() + "/a?i=" + std::to_string(i))));
    ASSERT_TRUE(got) << got.error().chain();
    EXPECT_EQ(got->first, 200u);
    EXPECT_EQ(got->second, R"({"n":1})");
  }
  EXPECT_EQ(fake.connections_accepted(), 1u);
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].target, "/a?i=2");
  EXPECT_EQ(requests[2].connection, 1u);
  EXPECT_EQ(requests[0].header("user-agent"), agent);
  EXPECT_EQ(requests[0].header("host"), "127.0.0.1:" + std::to_string(fake.port()));
  EXPECT_EQ(client.idle_connections(), 1u);
}

TEST_F(HttpsClientTest, ReadsChunkedAndSizedBodiesAndSendsAJsonBody) {
  Reply reply;
  reply.chunked = true;
  reply.body = std::string(200000, 'x') + "end";  // many TLS records: read after the headers
  fake.route("POST", "/chunked", reply);
  Request request{"POST", fake.origin() + "/chunked", {{"X-Extra", "1"}}, R"({"a":1})"};
  auto got = run_until_done(io, fetch(client_trusting(fake), request));
  ASSERT_TRUE(got) << got.error().chain();
  EXPECT_EQ(got->second, reply.body);
  // Content-Length framing, likewise read in a second step.
  Reply sized;
  sized.body = std::string(300000, 'y');
  fake.route("GET", "/sized", sized);
  auto client = client_trusting(fake);
  auto big = run_until_done(io, fetch(client, Request::get(fake.origin() + "/sized")));
  ASSERT_TRUE(big) << big.error().chain();
  EXPECT_EQ(big->second, sized.body);
  EXPECT_EQ(client.idle_connections(), 1u) << "a body read whole frees its connection";
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, R"({"a":1})");
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  EXPECT_EQ(requests[0].header("x-extra"), "1");
}

TEST_F(HttpsClientTest, ANameMatchingTheCertificateIsAccepted) {
  fake.route("GET", "/", Reply{});
  auto got = run_until_done(io, fetch(client_trusting(fake), Request::get(
                                          "https://localhost:" + std::to_string(fake.port()) + "/")));
  EXPECT_TRUE(got) << got.error().chain();
}

// A refused certificate fails before anything is sent, and says why in OpenSSL's words.
TEST(HttpsClientTls, ARefusedCertificateFailsWithItsReason) {
  using Options = FakeService::Options;
  struct Case {
    const char* name;
    Options options;
    bool by_name;        // connect to "localhost" rather than 127.0.0.1
    bool system_roots;   // trust the system's authorities, not the fake's
    const char* reason;
  } cases[] = {
      {"another name", Options{{"other.invalid"}, {}, 0}, true, false, "hostname mismatch"},
      {"another address", Options{{"other.invalid"}, {}, 0}, false, false, "IP address mismatch"},
      {"expired", Options{{"localhost"}, {"127.0.0.1"}, 0, fake::CertFault::Expired}, false, false,
       "certificate has expired"},
      {"self-signed", Options{{"localhost"}, {"127.0.0.1"}, 0, fake::CertFault::SelfSigned}, false, false,
       "self-signed certificate"},
      {"unknown authority", Options{}, false, true, "unable to get local issuer certificate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boost::asio::io_context io;
    FakeService fake(c.options);
    auto client = c.system_roots ? HttpsClient::create({agent, std::nullopt, {}}).value() : client_trusting(fake);
    const std::string url = (c.by_name ? "https://localhost:" + std::to_string(fake.port()) : fake.origin()) + "/";
    auto got = run_until_done(io, fetch(client, Request::get(url)));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().outer(), "error sending request for url (" + url + ")");
    const auto& messages = got.error().messages();
    EXPECT_THAT(messages[1], ::testing::HasSubstr("certificate verify failed")) << got.error().chain();
    EXPECT_EQ(messages.back(), c.reason) << got.error().chain();
    EXPECT_TRUE(fake.requests().empty());
  }
}

TEST_F(HttpsClientTest, AHeaderValueWithCrLfSendsNothing) {
  fake.route("GET", "/", Reply{});
  auto client = client_trusting(fake);
  auto bad = run_until_done(io, fetch(client, Request::get(fake.origin() + "/").header("Authorization", "t\r\nX: 1")));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().outer(), "builder error");
  // A good request afterwards opens the first connection: the bad one opened none.
  auto good = run_until_done(io, fetch(client, Request::get(fake.origin() + "/")));
  ASSERT_TRUE(good) << good.error().chain();
  EXPECT_EQ(fake.connections_accepted(), 1u);
  EXPECT_EQ(fake.requests().size(), 1u);
}

TEST_F(HttpsClientTest, EachTimeOutFires) {
  // Only the phase under test gets a short limit: the others keep theirs, so that a loaded
  // machine's slow handshake cannot pass for the time-out of a later phase.
  const Timeouts normal;
  Reply slow_headers;
  slow_headers.delay = 5s;
  Reply stalled_body;
  stalled_body.body = std::string(1000, 'b');
  stalled_body.stall_body = true;
  fake.route("GET", "/slow", slow_headers);
  fake.route("GET", "/stall", stalled_body);
  struct Case {
    const char* name;
    const char* path;
    bool stall_handshake;
    const char* outer;  // empty: the sending error for the URL
    Timeouts timeouts;
  } cases[] = {
      {"handshake", "/", true, "", {200ms, normal.headers, normal.body_idle}},
      {"headers", "/slow", false, "", {normal.connect, 200ms, normal.body_idle}},
      {"body", "/stall", false, "error decoding response body", {normal.connect, normal.headers, 200ms}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.stall_handshakes(c.stall_handshake);
    const auto url = fake.origin() + c.path;
    const auto start = std::chrono::steady_clock::now();
    auto got = run_until_done(io, fetch(client_trusting(fake, c.timeouts), Request::get(url)));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().outer(), *c.outer ? std::string(c.outer) : "error sending request for url (" + url + ")");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  }
}

// A body that comes a byte at a time is never silent for long, yet the request ends at its
// overall limit; so does one whose headers never come. The server's pace, not the machine's,
// decides: the trickle takes 5 s in all, ten times the limit.
TEST_F(HttpsClientTest, EveryRequestEndsByItsOverallLimit) {
  const Timeouts limited{5s, 5s, 5s, 500ms};
  Reply trickled = Reply::json(200, std::string(100, ' ') + "{}");
  trickled.trickle = 50ms;
  Reply late;
  late.delay = 5s;
  fake.route("GET", "/trickle", trickled);
  fake.route("GET", "/late", late);
  struct Case {
    const char* path;
    const char* outer;  // empty: the sending error for the URL
  } cases[] = {{"/trickle", "error decoding response body"}, {"/late", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto url = fake.origin() + c.path;
    auto got = run_until_done(io, fetch(client_trusting(fake, limited), Request::get(url)));
    ASSERT_FALSE(got) << "read whole: " << got->second.size() << " bytes";
    EXPECT_EQ(got.error().outer(), *c.outer ? std::string(c.outer) : "error sending request for url (" + url + ")");
    EXPECT_EQ(got.error().innermost(), "no whole answer within 500 ms") << got.error().chain();
  }
}

// A request that went out and got no status back may have been acted on; one that never reached
// the server was not.
TEST_F(HttpsClientTest, AnAnswerIsLostOnlyAfterTheRequestWentOut) {
  Reply unanswered;
  unanswered.hang_up = true;
  Reply late;
  late.delay = 5s;
  fake.route("POST", "/hang-up", unanswered);
  fake.route("POST", "/late", late);
  fake.route("POST", "/refused", Reply::json(500, "{}"));
  struct Case {
    const char* name;
    std::string url;
    bool stall_handshake;
    bool lost;
  } cases[] = {
      {"hung up on", fake.origin() + "/hang-up", false, true},
      {"no headers in time", fake.origin() + "/late", false, true},
      {"no connection", "https://127.0.0.1:1/refused", false, false},
      {"no handshake in time", fake.origin() + "/refused", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.stall_handshakes(c.stall_handshake);
    Request post{"POST", c.url, {}, "{}"};
    auto got = run_until_done(io, fetch(client_trusting(fake, Timeouts{300ms, 300ms, 300ms}), std::move(post)));
    ASSERT_FALSE(got);
    EXPECT_EQ(answer_lost(got.error()), c.lost) << got.error().chain();
  }
  fake.stall_handshakes(false);
}

TEST_F(HttpsClientTest, AStalePooledConnectionIsReplacedOnce) {
  Reply closing;
  closing.body = "first";
  closing.close_after = true;  // closed by the server after the reply, without saying so
  Reply normal;
  normal.body = "second";
  fake.route("GET", "/", std::vector<Reply>{closing, normal});
  auto client = client_trusting(fake);
  auto first = run_until_done(io, fetch(client, Request::get(fake.origin() + "/")));
  ASSERT_TRUE(first) << first.error().chain();
  EXPECT_EQ(client.idle_connections(), 1u);
  std::this_thread::sleep_for(50ms);  // let the close reach this side
  auto second = run_until_done(io, fetch(client, Request::get(fake.origin() + "/")));
  ASSERT_TRUE(second) << second.error().chain();
  EXPECT_EQ(second->second, "second");
  EXPECT_EQ(fake.connections_accepted(), 2u);
  EXPECT_EQ(fake.requests().size(), 2u);
}

// The server takes the request on a kept connection and drops the connection unanswered, as one
// that closes idle connections at the moment a request arrives does: it may have acted on it.
TEST_F(HttpsClientTest, OnlyRequestsSafeToRepeatGoAgainAfterAnUnansweredReuse) {
  struct Case {
    const char* name;
    Request request;
    bool repeated;
  } cases[] = {
      {"GET", Request::get(fake.origin() + "/m"), true},
      {"DELETE", Request::del(fake.origin() + "/m"), true},
      {"POST", Request{"POST", fake.origin() + "/m", {}, "{}"}, false},
      {"PATCH", Request{"PATCH", fake.origin() + "/m", {}, "{}"}, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reply dropped;
    dropped.hang_up = true;
    fake.route("GET", "/warm", Reply{});
    fake.route(c.request.method, "/m", std::vector<Reply>{dropped, Reply::json(200, "{}")});
    auto client = client_trusting(fake);
    ASSERT_TRUE(run_until_done(io, fetch(client, Request::get(fake.origin() + "/warm"))));
    ASSERT_EQ(client.idle_connections(), 1u);
    const std::size_t before = fake.requests().size();

    auto got = run_until_done(io, fetch(client, c.request));
    const auto requests = fake.requests();
    const auto sent = std::count_if(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end(),
                                    [&](const auto& r) { return r.method == c.request.method; });
    if (c.repeated) {
      EXPECT_TRUE(got) << got.error().chain();
      EXPECT_EQ(sent, 2);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().outer(), "error sending request for url (" + c.request.url + ")");
      EXPECT_EQ(sent, 1) << "the service may have acted on the first";
      EXPECT_TRUE(answer_lost(got.error())) << got.error().chain();
    }
  }
}

// A request that went out whole and got no answer (the connection cut, or the answer later
// than the time limit) is told apart from one that never went out: the server may have acted
// on it.
TEST_F(HttpsClientTest, AnAnswerLostAfterTheRequestWentOutIsToldApart) {
  Reply cut;
  cut.hang_up = true;
  Reply late = Reply::json(200, "{}");
  late.delay = 2s;
  fake.route("POST", "/cut", cut);
  fake.route("POST", "/late", late);
  struct Case {
    const char* name;
    std::string url;
    bool lost;
  } cases[] = {
      {"the connection cut", fake.origin() + "/cut", true},
      {"the answer past the time limit", fake.origin() + "/late", true},
      {"nobody listening", "https://127.0.0.1:1/x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = client_trusting(fake, Timeouts{5s, 300ms, 5s});
    auto got = run_until_done(io, fetch(client, Request{"POST", c.url, {}, "{}"}));
    ASSERT_FALSE(got);
    EXPECT_EQ(answer_lost(got.error()), c.lost) << got.error().chain();
  }
}

// A POST takes a pooled connection only once it is sure the server has not closed it meanwhile.
TEST_F(HttpsClientTest, APostDoesNotRideAConnectionTheServerClosed) {
  Reply closing = Reply::json(200, "{}");
  closing.close_after = true;
  fake.route("GET", "/warm", closing);
  fake.route("POST", "/m", Reply::json(200, R"({"ok":true})"));
  auto client = client_trusting(fake);
  ASSERT_TRUE(run_until_done(io, fetch(client, Request::get(fake.origin() + "/warm"))));
  std::this_thread::sleep_for(50ms);  // let the close reach this side
  auto got = run_until_done(io, fetch(client, Request{"POST", fake.origin() + "/m", {}, "{}"}));
  ASSERT_TRUE(got) << got.error().chain();
  EXPECT_EQ(fake.connections_accepted(), 2u);
}

// The lookup counts inside the connect limit: a request whose lookup hangs fails at the limit
// and does not wait for the lookup, which is left to end on its own.
TEST_F(HttpsClientTest, AHangingHostNameLookupFailsAtTheConnectLimit) {
  auto tls = TlsContext::with_roots(fake.ca_pem());
  ASSERT_TRUE(tls);
  ClientOptions options{agent, *tls, Timeouts{300ms, 5s, 5s}};
  options.lookup = [](std::string) -> awaitable<Result<std::vector<std::string>>> {
    boost::asio::steady_timer slow(co_await boost::asio::this_coro::executor, 2s);
    co_await slow.async_wait(boost::asio::use_awaitable);
    co_return std::vector<std::string>{"127.0.0.1"};
  };
  auto client = HttpsClient::create(std::move(options));
  ASSERT_TRUE(client);
  const std::string url = "https://localhost:" + std::to_string(fake.port()) + "/";
  const auto start = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::duration> answered_after;
  auto timed = [&]() -> awaitable<Result<std::pair<unsigned, std::string>>> {
    auto got = co_await fetch(*client, Request::get(url));
    answered_after = std::chrono::steady_clock::now() - start;
    co_return got;
  };
  auto got = run_until_done(io, timed());
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().chain(), "error sending request for url (" + url + "): host name lookup timed out");
  ASSERT_TRUE(answered_after);
  EXPECT_LT(*answered_after, 1500ms);
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(HttpsClientTest, AHostNameIsLookedUpAndConnected) {
  auto tls = TlsContext::with_roots(fake.ca_pem());
  ASSERT_TRUE(tls);
  ClientOptions options{agent, *tls, Timeouts{}};
  std::vector<std::string> asked;
  options.lookup = [&asked](std::string host) -> awaitable<Result<std::vector<std::string>>> {
    asked.push_back(host);
    co_return std::vector<std::string>{"not an address", "127.0.0.1"};
  };
  auto client = HttpsClient::create(std::move(options));
  ASSERT_TRUE(client);
  fake.route("GET", "/", Reply::json(200, "{}"));
  auto got = run_until_done(io, fetch(*client, Request::get("https://localhost:" + std::to_string(fake.port()) + "/")));
  ASSERT_TRUE(got) << got.error().chain();
  EXPECT_EQ(asked, std::vector<std::string>{"localhost"});
}

TEST_F(HttpsClientTest, ABodylessReplyFreesItsConnectionAtOnce) {
  fake.route("DELETE", "/m", Reply{204, {}, "", {}, false, false, false, false});
  auto client = client_trusting(fake);
  auto response = run_until_done(io, client.send(Request::del(fake.origin() + "/m")));
  ASSERT_TRUE(response) << response.error().chain();
  EXPECT_EQ(response->status(), 204u);
  EXPECT_EQ(client.idle_connections(), 1u);
  // Redirects come back as they are, not followed.
  fake.route("GET", "/moved", Reply{302, {{"location", "https://example.invalid/"}}, "", {}, false, false, false, false});
  auto moved = run_until_done(io, fetch(client, Request::get(fake.origin() + "/moved")));
  ASSERT_TRUE(moved) << moved.error().chain();
  EXPECT_EQ(moved->first, 302u);
}

// Replies as a server wrote them, byte for byte. Whatever the first request got, the second on
// the same client gets the same file's answer again, never bytes left over from the first.
TEST(HttpsClientRawReplies, OnlyAFinalReplyWithAValidStatusAnswersARequest) {
  struct Case {
    const char* name;
    const char* file;
    const char* body;  // nullptr: the request fails
    const char* cause;
    std::size_t pooled;
  } cases[] = {
      {"100 Continue before the reply", "H1_https_100_continue_taken_as_answer.http", "ok", "", 1},
      {"103 Early Hints before the reply", "H1_https_103_early_hints.http", "picture", "", 1},
      {"a second reply after the first", "H1_https_leftover_bytes_answer_next_request.http", "ok", "", 0},
      {"status 000", "H2_https_status_000_fuzzfound.http", nullptr, "invalid HTTP status 000", 0},
      {"status 600", "H2_https_status_600.http", nullptr, "invalid HTTP status 600", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boost::asio::io_context io;
    RawTlsServer raw({{test_files::data_text(std::string("net/data/") + c.file)}});
    auto client = client_trusting(raw);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      const std::string url = raw.origin() + "/r" + std::to_string(round);
      auto got = run_until_done(io, fetch(client, Request::get(url)));
      if (c.body) {
        ASSERT_TRUE(got) << got.error().chain();
        EXPECT_EQ(got->first, 200u);
        EXPECT_EQ(got->second, c.body);
      } else {
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().chain(), "error sending request for url (" + url + "): " + c.cause);
      }
      EXPECT_EQ(client.idle_connections(), c.pooled);
    }
    EXPECT_EQ(raw.requests(), 2u);
    EXPECT_EQ(raw.connections_accepted(), c.pooled == 1 ? 1u : 2u);
  }
}

// 101 switches the connection to another protocol: it answers only a request that asked for
// that, and never leaves its connection in the pool. The server's bytes are a fuzzing find.
TEST(HttpsClientRawReplies, SwitchingProtocolsAnswersOnlyARequestForAnUpgrade) {
  // After the fuzzing target's two option bytes.
  const auto sent = test_files::data_text("../fuzz/seeds/https_reply/N1_https_unasked_101_is_the_answer.bin").substr(2);
  for (bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "asked for" : "unasked");
    boost::asio::io_context io;
    RawTlsServer raw({{sent}});
    auto client = client_trusting(raw);
    const std::string url = raw.origin() + "/";
    auto request = Request::get(url);
    if (asked) request.header("Upgrade", "h2c").header("Connection", "Upgrade");
    auto got = run_until_done(io, client.send(std::move(request)));
    if (asked) {
      ASSERT_TRUE(got) << got.error().chain();
      EXPECT_EQ(got->status(), 101u);
    } else {
      ASSERT_FALSE(got) << "taken as the answer: " << got->status();
      EXPECT_EQ(got.error().chain(), "error sending request for url (" + url + "): invalid HTTP status 101");
    }
    EXPECT_EQ(client.idle_connections(), 0u);
  }
}

// The connection ends inside a body of declared length: a failure that says so, never the bytes
// that came as if they were the body.
TEST(HttpsClientRawReplies, ABodyCutShortIsAFailure) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n";
  struct Case {
    const char* name;
    RawTlsServer::End end;
    std::string sent;
    const char* cause;
  } cases[] = {
      {"reset after the headers", RawTlsServer::End::Reset, head, "body ended after 0 of 7 bytes"},
      {"reset inside the body", RawTlsServer::End::Reset, head + "pic", "body ended after 3 of 7 bytes"},
      {"hang-up inside the body", RawTlsServer::End::HangUp, head + "pic", "body ended after 3 of 7 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boost::asio::io_context io;
    RawTlsServer raw({{c.sent, c.end}});
    auto client = client_trusting(raw);
    auto got = run_until_done(io, fetch(client, Request::get(raw.origin() + "/picture")));
    ASSERT_FALSE(got) << "read as a body: " << got->second;
    EXPECT_EQ(got.error().outer(), "error decoding response body");
    EXPECT_NE(got.error().chain().find(c.cause), std::string::npos) << got.error().chain();
    EXPECT_EQ(client.idle_connections(), 0u);
  }
}

}  // namespace
}  // namespace kestrel::net
