/*
 * Tests token_check_task against a fake HTTPS service. Each check spawns the task on the fixture's
 * io_context with a fresh queue sender. It then spins the context until the completion handler
 * runs, and drains whatever the task queued. The seams point the REST layer at the fake's /api/v10
 * origin and trust the fake's CA. The cases cover an accepted token, a refused one, a reply that
 * is not a user, a token no header can carry, and a receiver dropped before the task ends.
 */
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "fake_service/fake_service.hpp"
#include "main/startup/token_check.hpp"
#include "rest/rest.hpp"

namespace kestrel::main {
namespace {

using namespace std::chrono_literals;
using fake::Reply;

struct TokenCheck : ::testing::Test {
  fake::FakeService service;
  boost::asio::io_context io;

  rest::Seams seams() const {
    return rest::Seams{service.origin() + "/api/v10", net::TlsContext::with_roots(service.ca_pem()).value(), {}, {}, {}};
  }
  // Runs one check to its end and returns what it sent.
  std::vector<TokenCheckResult> check(std::string token) {
    auto [tx, rx] = async::make_queue<TokenCheckResult>();
    bool finished = false;
    boost::asio::co_spawn(io, token_check_task(std::move(token), std::move(tx), seams()),
                          [&](std::exception_ptr) { finished = true; });
    run_until(finished);
    std::vector<TokenCheckResult> sent;
    while (auto result = rx.try_recv()) sent.push_back(std::move(*result));
    return sent;
  }
  void run_until(const bool& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The 10 s cap keeps a hung task from hanging the test: the loop gives up and check returns
    // what was queued, so the size assertions fail instead.
    while (!done && std::chrono::steady_clock::now() < deadline) {
      // run_for leaves the context stopped once it runs out of work, and later runs then return at
      // once; restart lets each slice run again.
      io.restart();
      io.run_for(5ms);
    }
  }
};

TEST_F(TokenCheck, SendsOneResultForEachOutcome) {
  service.handle("GET", "/api/v10/users/@me", [](const fake::RecordedRequest& request) {
    const auto token = request.header("authorization").value_or("");
    if (token == "good") return Reply::json(200, R"({"id": "42", "username": "tess", "global_name": "Tess"})");
    // The id here is a number where the good reply has a string, so the user cannot be parsed.
    if (token == "odd") return Reply::json(200, R"({"id": 42})");
    return Reply::json(401, R"({"message": "401: Unauthorized", "code": 0})");
  });
  const auto good = check("good");
  ASSERT_EQ(good.size(), 1u);
  ASSERT_TRUE(good[0]) << good[0].error().chain();
  EXPECT_EQ(good[0]->id, "42");
  EXPECT_EQ(good[0]->display_name(), "Tess");

  const auto refused = check("bad");
  ASSERT_EQ(refused.size(), 1u);
  ASSERT_FALSE(refused[0]);
  EXPECT_NE(refused[0].error().outer().find("401"), std::string::npos) << refused[0].error().chain();

  // The whole chain comes along: the start-up line of a refused environment token shows it.
  const auto not_a_user = check("odd");
  ASSERT_EQ(not_a_user.size(), 1u);
  ASSERT_FALSE(not_a_user[0]);
  EXPECT_EQ(not_a_user[0].error().outer(), "parse me");
  EXPECT_NE(not_a_user[0].error().chain(), "parse me");

  const auto unusable = check("tok\nen");  // a token no request can carry: nothing is sent
  ASSERT_EQ(unusable.size(), 1u);
  EXPECT_FALSE(unusable[0]);
  // Three requests, not four, reached the service: the "good", "bad" and "odd" checks sent one
  // each, and the newline token sent none.
  EXPECT_EQ(service.requests().size(), 3u);
}

TEST_F(TokenCheck, FinishesWhenItsDialogHasGone) {
  service.route("GET", "/api/v10/users/@me", Reply::json(200, R"({"id": "42", "username": "tess"})"));
  auto [tx, rx] = async::make_queue<TokenCheckResult>();
  bool finished = false;
  boost::asio::co_spawn(io, token_check_task("good", std::move(tx), seams()), [&](std::exception_ptr fault) {
    EXPECT_FALSE(fault);
    finished = true;
  });
  { auto gone = std::move(rx); }
  run_until(finished);
  EXPECT_TRUE(finished);
  EXPECT_EQ(service.requests().size(), 1u);
}

}  // namespace
}  // namespace kestrel::main
