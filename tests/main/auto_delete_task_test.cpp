/*
 * Runs delete_message_task once against a local fake service and checks two things: the single
 * DELETE it sends, and the MessageDeleted event it posts to the loop queue. That event must be
 * wrapped as a Session event tagged with the key "me". Deleting::run drives the io_context in 5 ms
 * slices until the event arrives or 10 seconds pass.
 */
#include <chrono>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "fake_service/fake_service.hpp"
#include "main/loop/loop_event.hpp"
#include "main/dispatch/message_tasks.hpp"

namespace kestrel::main {
namespace {

using namespace std::chrono_literals;

// One auto-delete (the delete task the loop starts for a due entry) against the loopback fake: the DELETE it sends and the event it reports.
struct Deleting {
  fake::FakeService service;
  boost::asio::io_context io;

  AppEvent::MessageDeleted run(fake::Reply reply) {
    service.route("DELETE", "/api/v10/channels/c1/messages/m1", std::move(reply));
    // The client targets the fake's origin and trusts the fake's CA, so TLS to the fake succeeds.
    auto rest = rest::Rest::create(
        "tok", rest::Seams{service.origin() + "/api/v10", net::TlsContext::with_roots(service.ca_pem()).value(), {}, {}, {}});
    auto [tx, rx] = async::make_queue<LoopEvent>();
    boost::asio::co_spawn(io, delete_message_task(TaskFrame{std::move(*rest), std::move(tx), "me"}, "c1", "m1"),
                          boost::asio::detached);
    std::optional<LoopEvent> event;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!(event = rx.try_recv()) && std::chrono::steady_clock::now() < deadline) {
      // run_for leaves the context stopped once it runs out of work, so it must be restarted
      // before each further slice.
      io.restart();
      io.run_for(5ms);
    }
    if (!event) ADD_FAILURE() << "no event";
    auto session = std::get<LoopEvent::Session>(std::move(event->kind));
    EXPECT_EQ(session.key, "me");
    return std::get<AppEvent::MessageDeleted>(std::move(session.event.kind));
  }
};

TEST(AutoDeleteTask, DeletesAndReportsTheOutcome) {
  Deleting ok;
  const auto done = ok.run(fake::Reply::json(204, ""));
  EXPECT_TRUE(done.result);
  EXPECT_EQ(done.channel_id, "c1");
  EXPECT_EQ(done.message_id, "m1");
  ASSERT_EQ(ok.service.requests().size(), 1u);

  Deleting refused;
  const auto failed = refused.run(fake::Reply::json(403, R"({"message": "Missing Access", "code": 50001})"));
  ASSERT_FALSE(failed.result);
  EXPECT_NE(failed.result.error().outer().find("403"), std::string::npos) << failed.result.error().outer();
  // The service's message and code become the innermost error, beneath an outer message naming the
  // 403 status.
  EXPECT_EQ(failed.result.error().innermost(), "Missing Access (50001)") << "the whole error travels";
}

}  // namespace
}  // namespace kestrel::main
