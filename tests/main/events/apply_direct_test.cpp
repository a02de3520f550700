/*
 * Checks how main::apply folds direct-message and group events into an App held by AppFixture,
 * with no session or Gateway involved. Each test builds App state by hand, applies one AppEvent,
 * then reads the returned follow-up Action, the DM list, the current channel and the status row.
 * Opened DMs and created groups become the current channel. Recipients added to a group either
 * join it or are reported as failures, in the open user picker's form or else in the status. The
 * own user is dropped from recipients, and simple outcomes leave a one-line notice.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app_fixture.hpp"

namespace kestrel::main {
namespace {

using namespace testing;
using app::Action;

// Reduces a follow-up to the channel it asks to load, or "none" when there is no follow-up or it
// is another kind of Action, so cases can compare a single string.
std::string load_messages_target(const std::optional<Action>& action) {
  if (!action || !action->is<Action::LoadMessages>()) return "none";
  return std::get<Action::LoadMessages>(action->kind).channel_id;
}

TEST(ApplyDirect, OpenedDmIsSelectedAndLoadedUnlessAlreadyThere) {
  // The cases vary whether d2 is already listed, already loaded or already loading; only the
  // first, where it is none of these, expects a LoadMessages for d2.
  struct Case {
    const char* name;
    bool listed, loaded, loading;
    std::string follow_up;
  } cases[] = {
      {"new and never loaded", false, false, false, "d2"},
      {"listed, loaded", true, true, false, "none"},
      {"listed, in flight", true, false, true, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    f.app().guilds = {guild("g", "G")};
    // A server is selected beforehand; the checks below expect selected_guild back at 0, the value
    // other tests use to show the DM list.
    f.app().selected_guild = 1;
    f.app().dm_channels = {dm("d1", "50")};
    if (c.listed) f.app().dm_channels.push_back(dm("d2", "10"));
    if (c.loaded) f.app().loaded_channels.insert("d2");
    if (c.loading) f.app().loading_messages.insert("d2");
    // d2 arrives with last_message_id 90 and a recipient. When it is already listed with 10, the
    // size check of 2 shows it is updated in place rather than added twice.
    const auto follow_up = f.apply(AppEvent::DmOpened{dm("d2", "90", {user("u2", "bob")})});
    EXPECT_EQ(load_messages_target(follow_up), c.follow_up);
    EXPECT_EQ(f.app().dm_channels.size(), 2u);
    EXPECT_EQ(f.app().selected_guild, 0u);
    ASSERT_NE(f.app().current_channel(), nullptr);
    EXPECT_EQ(f.app().current_channel()->id, "d2");
    EXPECT_EQ(f.app().current_channel()->last_message_id, "90");  // the received record
    EXPECT_EQ(f.app().focus, app::Pane::Messages);
    EXPECT_EQ(f.app().status, "DM opened");
  }
  AppFixture f;
  // A failed open returns no follow-up and writes "DM open: " followed by the error text.
  EXPECT_FALSE(f.apply(AppEvent::DmOpened{Error("parse channel")}));
  EXPECT_EQ(f.app().status, "DM open: parse channel");
}

TEST(ApplyDirect, CreatedGroupAlwaysAsksForItsMessages) {
  AppFixture f;
  // An open, busy picker under ticket 1; a GroupCreated carrying the same ticket is expected to
  // close it.
  f.app().user_picker.emplace().query = "b";
  f.app().user_picker->form.busy = true;
  f.app().user_picker->form.ticket = 1;
  // Marked loaded on purpose: unlike an opened DM that is already loaded, a created group still
  // asks for its messages.
  f.app().loaded_channels.insert("grp");
  types::Channel group = dm("grp", std::nullopt, {user("u2", "bob"), user("u3", "cat")});
  group.type = 3;
  EXPECT_EQ(load_messages_target(f.apply(AppEvent::GroupCreated{group, 1})), "grp");
  EXPECT_TRUE(f.app().users.contains("u3"));
  EXPECT_FALSE(f.app().user_picker);
  ASSERT_NE(f.app().current_channel(), nullptr);
  EXPECT_EQ(f.app().current_channel()->id, "grp");
  EXPECT_EQ(f.app().status, "group created");

  // The group is renamed and sent again with no ticket; the list must not grow, and the stored
  // entry wins over the new one.
  group.name = "changed";
  f.apply(AppEvent::GroupCreated{group});
  EXPECT_EQ(f.app().dm_channels.size(), 1u);
  EXPECT_FALSE(f.app().dm_channels[0].name);  // the entry already there is kept
}

TEST(ApplyDirect, AddedRecipientsReportOnlyTheFailures) {
  // Two errors around one success: the notice counts the errors and joins their texts with "; " in
  // input order, leaving out u2's Status{}.
  const AppEvent::RecipientsAdded two_failed{
      "grp", {{"u1", Error("a")}, {"u2", Status{}}, {"u3", Error("b")}}, 1};
  AppFixture open;
  // With the picker open and busy under ticket 1, the failures stay in its form and the picker
  // stays open.
  open.app().user_picker.emplace().form = {std::nullopt, true, 1};
  open.apply(two_failed);
  ASSERT_TRUE(open.app().user_picker);
  EXPECT_FALSE(open.app().user_picker->form.busy);
  EXPECT_EQ(open.app().user_picker->form.error, "2 failed: a; b");

  AppFixture closed;
  // With no picker, the same failures go to the status row under an "invite: " prefix.
  closed.apply(two_failed);
  EXPECT_EQ(closed.app().status, "invite: a; b");

  AppFixture fine;
  fine.app().user_picker.emplace().form = {std::nullopt, true, 1};
  // When every add succeeds, the picker closes and the status reports the invite.
  fine.apply(AppEvent::RecipientsAdded{"grp", {{"u1", Status{}}, {"u2", Status{}}}, 1});
  EXPECT_FALSE(fine.app().user_picker);
  EXPECT_EQ(fine.app().status, "invited to group");
}

// A server may list the own user among a direct message's recipients; however the channel
// arrives, it is named after the others and its members pane lists only them.
TEST(ApplyDirect, TheOwnUserIsNeverARecipient) {
  // Builds a channel of the given type whose recipients are the own user and u2.
  const auto both = [](std::string id, std::uint8_t type) {
    types::Channel c = dm(std::move(id), "5", {user("me", "me", "Me Myself"), user("u2", "bob")});
    c.type = type;
    return c;
  };
  struct Case {
    const char* name;
    std::string channel_id;
    std::function<AppEvent()> event;
  };
  // The three ways a DM channel enters the app: the DM list, an opened DM and a created group.
  const Case cases[] = {
      {"the list of direct messages", "d1",
       [&] { return AppEvent{AppEvent::DmsLoaded{std::vector<types::Channel>{both("d1", 1)}}}; }},
      {"an opened direct message", "d1", [&] { return AppEvent{AppEvent::DmOpened{both("d1", 1)}}; }},
      {"a created group", "grp", [&] { return AppEvent{AppEvent::GroupCreated{both("grp", 3)}}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    f.app().me = user("me", "me", "Me Myself");
    f.apply(c.event());
    // Not every event selects the channel, so the test selects it itself: the DM view at
    // selected_guild 0, then the channel found by its id.
    f.app().selected_guild = 0;
    f.app().reselect_channel(c.channel_id);
    const types::Channel* shown = f.app().current_channel();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->recipients);
    // Only u2 remains, so the name comes from bob and the members pane lists u2 alone.
    EXPECT_EQ(ids(*shown->recipients), (std::vector<std::string>{"u2"}));
    EXPECT_EQ(shown->display_name(), "bob");
    EXPECT_EQ(ids(f.app().visible_members()), (std::vector<std::string>{"u2"}));
  }
}

// Each user the service added joins the group's recipients at once, and the group's name
// follows; a failed add, an unknown group or the own user change nothing.
TEST(ApplyDirect, AddedRecipientsJoinTheGroupAtOnce) {
  struct Case {
    const char* name;
    AppEvent::RecipientsAdded event;
    std::vector<std::string> recipients;
    std::string shown_name;
  };
  const Case cases[] = {
      {"two added", {"grp", {{"u3", Status{}}, {"u4", Status{}}}}, {"u2", "u3", "u4"}, "bob, cy, dee"},
      {"one of two failed", {"grp", {{"u3", Error("a")}, {"u4", Status{}}}}, {"u2", "u4"}, "bob, dee"},
      {"already a recipient", {"grp", {{"u2", Status{}}}}, {"u2"}, "bob"},
      {"the own user", {"grp", {{"me", Status{}}}}, {"u2"}, "bob"},
      {"another channel", {"other", {{"u3", Status{}}}}, {"u2"}, "bob"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    f.app().me = user("me", "me");
    // All four users are remembered first, so the names expected below can come from the added
    // ids.
    for (const types::User& u : {*f.app().me, user("u2", "bob"), user("u3", "cy"), user("u4", "dee")})
      f.app().remember_user(u);
    // Group grp starts with u2 alone; each case adds to it, or to another channel, with no ticket.
    types::Channel group = dm("grp", "5", {user("u2", "bob")});
    group.type = 3;
    f.app().dm_channels = {group};
    f.apply(c.event);
    const types::Channel& after = f.app().dm_channels.front();
    ASSERT_TRUE(after.recipients);
    EXPECT_EQ(ids(*after.recipients), c.recipients);
    // Names follow recipient order, joined by ", ".
    EXPECT_EQ(after.display_name(), c.shown_name);
  }
}

// Each outcome event returns no follow-up. It sets a fixed notice when the result is empty, or a
// prefix and the error text when it fails.
TEST(ApplyDirect, OutcomeNotices) {
  struct Case {
    AppEvent event;
    std::string status;
  } cases[] = {
      {AppEvent::ChannelClosed{{}, "d"}, "channel closed"},
      {AppEvent::ChannelClosed{Error("x"), "d"}, "close: x"},
      {AppEvent::Unfriended{{}, "u"}, "removed friend"},
      {AppEvent::Unfriended{Error("y"), "u"}, "unfriend: y"},
      {AppEvent::CallRung{Error("z"), "d"}, "ring: z"},
      {AppEvent::CallRung{{}, "d"}, "connecting…"},
  };
  // Not const, because each event is moved into apply.
  for (auto& c : cases) {
    // The expected status doubles as the trace label, since these cases have no name.
    SCOPED_TRACE(c.status);
    AppFixture f;
    EXPECT_FALSE(f.apply(std::move(c.event)));
    EXPECT_EQ(f.app().status, c.status);
  }
}

}  // namespace
}  // namespace kestrel::main
