/*
 * Tests how the dispatcher's group requests reach a fake service. Creating a group DM posts the
 * recipient ids in order and turns the reply into a GroupCreated event. Adding recipients sends
 * one PUT per user, strictly one after another, and reports each user's outcome. Closing a channel
 * takes it out of the app state before any request goes out. Each test scripts routes on a
 * ServiceRig's fake service, dispatches an Action, then runs the rig to collect AppEvents and
 * inspects both the events and the requests the service recorded; expected texts carry an {origin}
 * placeholder that rig.at_origin fills in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "main/events/apply_steps.hpp"
#include "service_fixture.hpp"

namespace kestrel::main {
namespace {

using namespace testing;
using app::Action;
using app::testing::dm;
using app::testing::message;
using app::testing::user;

// Unpacks the single event expected from a run as kind E. If the event is of another kind,
// std::get throws and the test fails; if there is no event at all, at(0) throws instead of reading
// out of range.
template <class E>
E only(std::vector<AppEvent> events) {
  // EXPECT, not ASSERT, because gtest's ASSERT macros can only be used in functions returning
  // void.
  EXPECT_EQ(events.size(), 1u);
  return std::get<E>(std::move(events.at(0).kind));
}

TEST(Groups, CreatingPostsTheRecipientsInOrderAndReadsTheChannel) {
  const std::string group = R"({"id": "g1", "type": 3, "recipients": [{"id": "a", "username": "ann"}]})";
  struct Case {
    const char* name;
    fake::Reply reply;
    // The empty result case does not occur: each case names either an id or an error.
    std::string result;  // the channel's id, or the error text
  } cases[] = {
      {"created", fake::Reply::json(200, group), "g1"},
      {"a reply that is not a channel", fake::Reply::json(200, R"({"id": 5})"), "create group"},
      {"refused", status(400), "HTTP status client error (400 Bad Request) for url ({origin}/users/@me/channels)"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceRig rig;
    // The reply is moved into the route; each case runs once, with a fresh rig.
    rig.service.route("POST", fmt::format("{}/users/@me/channels", api), std::move(c.reply));
    rig.dispatch(Action::CreateGroupDm{{"a", "b", "c"}});
    const auto created = only<AppEvent::GroupCreated>(rig.run());
    // A success compares the channel id and a failure compares the outer error text. The {"id": 5}
    // reply parses as no channel, so it fails with "create group". The 400 reply fails with the
    // status error for the request URL.
    EXPECT_EQ(created.result ? created.result->id : created.result.error().outer(), rig.at_origin(c.result));
    const auto sent = rig.service.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method + " " + sent[0].target, fmt::format("POST {}/users/@me/channels", api));
    // The body lists the recipients in the order the action gave them.
    EXPECT_EQ(sent[0].body, R"({"recipients":["a","b","c"]})");
  }
}

TEST(Groups, AddingTriesEveryUserInOrderOneAtATime) {
  ServiceRig rig;
  InFlight in_flight;
  for (const char* user_id : {"a", "b", "c"}) {
    // One handler per user: "b" is refused with 403 and the others get 204. Every reply passes
    // through in_flight.counted, whose peak is checked at the end.
    rig.service.handle("PUT", fmt::format("{}/channels/g/recipients/{}", api, user_id),
                       [&in_flight, refused = std::string(user_id) == "b"](const fake::RecordedRequest&) {
                         return in_flight.counted(refused ? status(403) : status(204));
                       });
  }
  rig.dispatch(Action::AddRecipients{"g", {"a", "b", "c"}});
  const auto added = only<AppEvent::RecipientsAdded>(rig.run());
  EXPECT_EQ(added.channel_id, "g");
  ASSERT_EQ(added.results.size(), 3u);
  std::vector<std::string> outcomes;
  // Formatting each result as "id:ok" or "id:" plus the error lets one vector comparison check
  // both the order and the texts.
  for (const auto& [user_id, outcome] : added.results) outcomes.push_back(user_id + ":" + (outcome ? "ok" : outcome.error().outer()));
  EXPECT_EQ(outcomes, (std::vector<std::string>{
                          "a:ok", rig.at_origin("b:HTTP status client error (403 Forbidden) for url ({origin}/channels/g/recipients/b)"),
                          "c:ok"}));
  EXPECT_EQ(rig.requests(), (std::vector<std::string>{"PUT /channels/g/recipients/a", "PUT /channels/g/recipients/b",
                                                      "PUT /channels/g/recipients/c"}));
  for (const auto& r : rig.service.requests()) EXPECT_EQ(r.body, "{}");
  // A peak above 1 would mean two PUTs overlapped.
  EXPECT_EQ(in_flight.most.load(), 1) << "two requests at once";

  // An empty user list still yields one RecipientsAdded event, with no results and no requests.
  ServiceRig nobody;
  nobody.dispatch(Action::AddRecipients{"g", {}});
  EXPECT_TRUE(only<AppEvent::RecipientsAdded>(nobody.run()).results.empty());
  EXPECT_TRUE(nobody.service.requests().empty());
}

// The channel goes with its messages before the request, and stays gone whatever the reply;
// opened again it is loaded afresh.
TEST(Groups, ClosingRemovesTheChannelForGoodAndAReopenedOneLoads) {
  struct Case {
    const char* name;
    std::string channel_id;
    fake::Reply reply;
    std::string notice;
  } cases[] = {
      {"closed", "d", fake::Reply::json(200, R"({"id": "d", "type": 1})"), "channel closed"},
      {"refused", "d", status(500), "close: no (0)"},  // the service's reason, as the fake gives it
      {"not listed", "other", fake::Reply::json(404, "{}"), "close: 404 Not Found"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceRig rig;
    // Two DM channels, so closing "d" leaves exactly one, while closing an unlisted id leaves
    // both.
    rig.app.dm_channels = {dm("d", "1", {user("7", "bob")}), dm("e", "2", {user("8", "cat")})};
    rig.app.messages_by_channel["d"] = {message("1", "d", user("7", "bob"))};
    rig.app.loaded_channels.insert("d");
    rig.service.route("DELETE", fmt::format("{}/channels/{}", api, c.channel_id), std::move(c.reply));
    rig.dispatch(Action::CloseChannel{c.channel_id});

    // Only "d" is in the lists; the "not listed" case closes "other" and so removes nothing
    // locally.
    const bool listed = c.channel_id == "d";
    EXPECT_EQ(rig.app.dm_channels.size(), listed ? 1u : 2u);
    EXPECT_EQ(rig.app.messages_by_channel.contains("d"), !listed);
    EXPECT_EQ(rig.app.loaded_channels.contains("d"), !listed);
    EXPECT_TRUE(rig.service.requests().empty()) << "the removal comes before the request";

    // Applying ChannelClosed sets the status to the case's notice, for success and failure alike.
    apply(rig.app, only<AppEvent::ChannelClosed>(rig.run()));
    EXPECT_EQ(rig.app.status, rig.at_origin(c.notice));
    EXPECT_EQ(rig.requests(), std::vector<std::string>{"DELETE /channels/" + c.channel_id});
    EXPECT_EQ(rig.app.dm_channels.size(), listed ? 1u : 2u) << "a failure puts nothing back";

    if (!listed) continue;
    // Closing dropped "d" from loaded_channels, so opening it again must return a LoadMessages
    // follow-up.
    const auto follow_up = apply(rig.app, AppEvent::DmOpened{dm("d", "1", {user("7", "bob")})});
    ASSERT_TRUE(follow_up && follow_up->is<Action::LoadMessages>()) << "the reopened channel is not loaded";
  }
}

}  // namespace
}  // namespace kestrel::main
