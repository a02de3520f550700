/*
 * Checks dispatch on a whole Session rather than a bare App. Purely local actions must touch no
 * voice state, Gateway command, request or loop event. Events from started tasks come back wrapped
 * in LoopEvent::Session, keyed by the account's stored user id.
 */
#include <gtest/gtest.h>

#include "main/dispatch/dispatch_fixture.hpp"
#include "main/shared/session_fixture.hpp"

namespace kestrel::main {
namespace {

using A = app::Action;

// dispatch on a whole Session: what it touches beyond the App, and whose key its events carry.
class SessionDispatch : public ::testing::Test {
 protected:
  // The session's client is swapped for one on a scripted transport, so requests are recorded and
  // never leave the process.
  SessionDispatch() { fixture.session.rest = rest::testing::make_rest(transport, time); }

  boost::asio::io_context io;
  // One 200 reply with an empty array answers the single message load in the key test.
  rest::testing::ScriptedTransport transport{{{200, {}, "[]"}}, {}};
  rest::testing::FakeTime time;
  testing::SessionFixture fixture;
  std::pair<LoopTx, LoopRx> loop = async::make_queue<LoopEvent>();
};

TEST_F(SessionDispatch, LocalKindsLeaveTheSessionAlone) {
  fixture.session.pending_voice_channel = "30";
  // Quit is the only one of the three with a visible effect: it sets should_quit.
  for (A action : {A{A::Noop{}}, A{A::SwitchSession{}}, A{A::Quit{}}}) {
    dispatch(fixture.session, loop.first, action, io.get_executor());
  }
  EXPECT_EQ(fixture.session.pending_voice_channel, "30");
  EXPECT_FALSE(fixture.session.voice);
  EXPECT_TRUE(fixture.sent_commands().empty());
  EXPECT_TRUE(fixture.app().should_quit);
  // Run after the checks, to show that none of the three started a task.
  io.run();
  EXPECT_TRUE(transport.sent.empty());
  EXPECT_FALSE(loop.second.try_recv());
}

TEST_F(SessionDispatch, EventsCarryTheAccountsStoredId) {
  dispatch(fixture.session, loop.first, A::LoadMessages{"8"}, io.get_executor());
  // The loading mark is set by dispatch itself, before any task runs.
  EXPECT_TRUE(fixture.app().loading_messages.contains("8"));
  io.run();
  auto event = loop.second.try_recv();
  ASSERT_TRUE(event);
  const auto& session_event = std::get<LoopEvent::Session>(event->kind);
  EXPECT_EQ(session_event.key, fixture.session.account.user_id);
  EXPECT_EQ(std::get<AppEvent::Messages>(session_event.event.kind).channel_id, "8");
}

}  // namespace
}  // namespace kestrel::main
