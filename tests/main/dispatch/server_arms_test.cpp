/*
 * Checks that the server actions (member counts, invite join, leave, channel creation and forum
 * thread search) change nothing in the App when dispatched. Each one sends its single request only
 * once the started tasks run, and yields exactly one event. Requests go through a routed transport
 * that answers each "METHOD target" key with a canned reply. A target with no route, such as
 * /invites/gone, is expected to come back as a 404 client error. Invite joins get extra cases: a
 * failed join keeps its full error chain, and a join answered by guild id alone is reported a
 * second time after a fake five-second sleep.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "main/dispatch/dispatch_fixture.hpp"
#include "main/dispatch/routed_transport.hpp"

namespace kestrel::main {
namespace {

using A = app::Action;

// Routes requests to canned replies by "METHOD target", with the base URL left off. It seeds the
// App so that any change made by a dispatch would show.
class ServerArms : public testing::DispatchTest {
 protected:
  ServerArms() {
    // The client is swapped for one on the routed transport, so every request is answered from the
    // routes and recorded in routed.sent.
    rest = testing::make_rest(routed, time);
    routed.routes = {
        {"GET /guilds/2?with_counts=true", {200, {}, R"({"approximate_member_count": 12})"}},
        {"POST /invites/abc", {200, {}, R"({"guild": {"id": "3", "name": "three"}})"}},
        {"POST /invites/byid", {200, {}, R"({"code": "byid", "guild_id": "3"})"}},
        {"POST /invites/html", {200, {}, "<html>"}},
        {"DELETE /users/@me/guilds/2", {204, {}, ""}},
        {"POST /guilds/2/channels", {201, {}, R"({"id": "5000", "type": 2, "name": "lobby"})"}},
        {"GET /channels/25/threads/search?archived=false&sort_by=last_message_time&sort_order=desc&limit=25",
         {200, {}, R"({"threads": [{"id": "26", "type": 11}]})"}},
    };
    // Guild "2" must already be present so the leave case can show that dispatch alone does not
    // remove it.
    app.guilds = {{"2", "two"}};
    app.status = "kept";
  }
  testing::RoutedTransport routed;
};

TEST_F(ServerArms, EachArmChangesNothingAndReportsItsOneEvent) {
  // check is a plain function pointer, so each checking lambda must capture nothing.
  struct Case {
    const char* name;
    A action;
    std::string sent;
    void (*check)(const AppEvent&);
  } cases[] = {
      {"counts", A::FetchGuildInfo{"2"}, "GET /guilds/2?with_counts=true",
       [](const AppEvent& e) {
         const auto& info = std::get<AppEvent::GuildInfoLoaded>(e.kind);
         EXPECT_EQ(info.guild_id, "2");
         ASSERT_TRUE(info.result);
         EXPECT_EQ(info.result->approximate_member_count, 12u);
       }},
      {"join", A::JoinInvite{"abc"}, "POST /invites/abc {}",
       [](const AppEvent& e) {
         const auto& joined = std::get<AppEvent::InviteJoined>(e.kind);
         ASSERT_TRUE(joined.result);
         EXPECT_EQ(joined.result->guild, (types::Guild{"3", "three"}));
         EXPECT_FALSE(joined.overdue);
       }},
      {"leave", A::LeaveGuild{"2"}, "DELETE /users/@me/guilds/2",
       [](const AppEvent& e) {
         const auto& left = std::get<AppEvent::GuildLeft>(e.kind);
         EXPECT_EQ(left.guild_id, "2");
         EXPECT_TRUE(left.result);
       }},
      {"new channel", A::CreateChannel{"2", "lobby", 2}, R"(POST /guilds/2/channels {"name":"lobby","type":2})",
       [](const AppEvent& e) {
         const auto& created = std::get<AppEvent::ChannelCreated>(e.kind);
         EXPECT_EQ(created.guild_id, "2");
         ASSERT_TRUE(created.result);
         EXPECT_EQ(created.result->id, "5000");
       }},
      {"forum threads", A::ListForumThreads{"25"},
       "GET /channels/25/threads/search?archived=false&sort_by=last_message_time&sort_order=desc&limit=25",
       [](const AppEvent& e) {
         const auto& threads = std::get<AppEvent::ForumThreads>(e.kind);
         EXPECT_EQ(threads.channel_id, "25");
         ASSERT_TRUE(threads.result);
         ASSERT_EQ(threads.result->size(), 1u);
         EXPECT_EQ(threads.result->at(0).id, "26");
       }},
  };
  // The App is not reset between cases, so every case depends on the cases before it having
  // changed nothing.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case so each case's request list stands on its own.
    routed.sent.clear();
    dispatch(c.action);
    EXPECT_EQ(app.status, "kept");
    EXPECT_EQ(app.guilds.size(), 1u) << "a left server stays until its event is applied";
    EXPECT_TRUE(routed.sent.empty());
    const auto events = run();
    // A body-less POST is recorded with its JSON body "{}", as in "POST /invites/abc {}".
    EXPECT_EQ(routed.sent, std::vector<std::string>{c.sent});
    ASSERT_EQ(events.size(), 1u);
    c.check(events[0]);
  }
}

// The join popup shows a failure whole, so the event carries every cause.
TEST_F(ServerArms, AFailedJoinCarriesItsWholeChain) {
  // "gone" has no route; "html" gets a 200 whose body is not JSON, so it fails in the parser
  // instead of over HTTP.
  dispatch(A::JoinInvite{"gone"});
  dispatch(A::JoinInvite{"html"});
  const auto events = run();
  ASSERT_EQ(events.size(), 2u);
  std::vector<std::vector<std::string>> chains;
  for (const auto& event : events) {
    const auto& joined = std::get<AppEvent::InviteJoined>(event.kind);
    ASSERT_FALSE(joined.result);
    chains.push_back(joined.result.error().messages());
  }
  // The two tasks may finish in either order, so the chains are sorted. The "HTTP status…" chain
  // sorts before "parse invite response" because 'H' sorts before 'p'.
  std::sort(chains.begin(), chains.end());
  EXPECT_EQ(chains[0][0],
            "HTTP status client error (404 Not Found) for url (" + std::string(rest::testing::base) + "/invites/gone)");
  ASSERT_GE(chains[1].size(), 2u) << "the parser's own message stays inside";
  EXPECT_EQ(chains[1][0], "parse invite response");
}

// A reply naming the server by id alone is a join that worked; a while later the task reports
// it again, overdue, so that a missing GUILD_CREATE can be made up for. The wait is the client's
// sleeper: the test does not sleep.
TEST_F(ServerArms, AJoinByIdIsReportedAgainOnceItsGatewayWaitHasPassed) {
  dispatch(A::JoinInvite{"byid"});
  const auto events = run();
  ASSERT_EQ(events.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& joined = std::get<AppEvent::InviteJoined>(events[i].kind);
    ASSERT_TRUE(joined.result);
    // The byid reply carries only guild_id, so the joined guild has id "3" and no guild object.
    EXPECT_EQ(*joined.result, (rest::JoinedGuild{"3", std::nullopt}));
    EXPECT_EQ(joined.overdue, i == 1);
  }
  // FakeTime records the requested five-second wait without sleeping, so the overdue second event
  // arrives at once.
  EXPECT_EQ(time.slept, std::vector<rest::testing::Duration>{std::chrono::seconds(5)});
  EXPECT_EQ(routed.sent, std::vector<std::string>{"POST /invites/byid {}"}) << "nothing asked before the wait is over";
}

}  // namespace
}  // namespace kestrel::main
