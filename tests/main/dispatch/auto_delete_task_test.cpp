#include <chrono>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "fake_service/fake_service.hpp"
#include "main/dispatch/message_tasks.hpp"
#include "main/shared/loop_event.hpp"

namespace kestrel::main {
namespace {

using namespace std::chrono_literals;
using Kind = rest::DeleteOutcome::Kind;

// One attempt of the timed auto-delete (the task the loop starts for a due entry) against the
// loopback fake: the DELETE it sends and the event it reports.
struct Deleting {
  fake::FakeService service;
  boost::asio::io_context io;

  AppEvent::AutoDeleted run(fake::Reply reply) {
    service.route("DELETE", "/api/v10/channels/c1/messages/m1", std::move(reply));
    auto rest = rest::Rest::create(
        "tok", rest::Seams{service.origin() + "/api/v10", net::TlsContext::with_roots(service.ca_pem()).value(), {}, {}, {}});
    auto [tx, rx] = async::make_queue<LoopEvent>();
    const auto started = std::chrono::steady_clock::now();
    boost::asio::co_spawn(io, auto_delete_task(TaskFrame{std::move(*rest), std::move(tx), "me"}, "c1", "m1"),
                          boost::asio::detached);
    std::optional<LoopEvent> event;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!(event = rx.try_recv()) && std::chrono::steady_clock::now() < deadline) {
      io.restart();
      io.run_for(5ms);
    }
    if (!event) ADD_FAILURE() << "no event";
    auto session = std::get<LoopEvent::Session>(std::move(event->kind));
    EXPECT_EQ(session.key, "me");
    auto done = std::get<AppEvent::AutoDeleted>(std::move(session.event.kind));
    EXPECT_EQ(done.channel_id, "c1");
    EXPECT_EQ(done.message_id, "m1");
    EXPECT_GE(done.at, started) << "stamped when the answer came, which the next wait counts from";
    EXPECT_EQ(service.requests().size(), 1u);
    return done;
  }
};

fake::Reply no_answer() {
  fake::Reply r;
  r.hang_up = true;
  return r;
}

// What the next attempt depends on: gone (deleted, or not there), worth trying again (the
// service failed, or no answer came), or refused for good, with the reason the row shows.
TEST(AutoDeleteTask, TellsGoneFromPassingFailuresFromRefusals) {
  struct Case {
    const char* name;
    fake::Reply reply;
    Kind kind;
    std::string reason;
  } cases[] = {
      {"deleted", fake::Reply::json(204, ""), Kind::Gone, ""},
      {"not there", fake::Reply::json(404, R"({"message": "Unknown Message", "code": 10008})"), Kind::Gone, ""},
      {"server error", fake::Reply::json(500, "{}"), Kind::Passing, ""},
      {"bad gateway", fake::Reply::json(502, "<html>"), Kind::Passing, ""},
      {"connection reset", no_answer(), Kind::Passing, ""},
      {"a rate limit past all waiting", fake::Reply::json(429, R"({"retry_after": 99999})").header("retry-after", "99999"),
       Kind::Passing, ""},
      {"forbidden, with the service's reason", fake::Reply::json(403, R"({"message": "Missing Access", "code": 50001})"),
       Kind::Refused, "Missing Access (50001)"},
      {"forbidden, without", fake::Reply::json(403, ""), Kind::Refused, "403 Forbidden"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Deleting deleting;
    const auto done = deleting.run(std::move(c.reply));
    EXPECT_EQ(done.outcome.kind, c.kind);
    EXPECT_EQ(done.outcome.reason, c.reason);
    EXPECT_EQ(done.outcome.error.has_value(), c.kind != Kind::Gone);
    // The whole failure travels: its notice leads with the innermost cause.
    if (c.kind == Kind::Refused) {
      EXPECT_EQ(done.outcome.error->innermost(), c.reason);
    }
  }
}

}  // namespace
}  // namespace kestrel::main
