/*
 * Tests how server events change the app. Info replies fill member counts. A join inserts the
 * server by name and selects it. Leaving removes every piece of per-server state and moves the
 * selection. A created channel is selected and its messages are asked for. apply returns an
 * optional follow-up Action, which the tests read to see what the app asks for next. In
 * selected_guild, row 0 is the direct messages and the server at list index i is row i+1, so gamma
 * is row 3.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "main/shared/session_fixture.hpp"

namespace kestrel::main {
namespace {

using namespace testing;
using app::Action;

// Sorted by name; the joined "Delta" is expected between beta and gamma, so the ordering ignores
// case.
std::vector<types::Guild> three_servers() {
  return {guild("a", "alpha"), guild("b", "beta"), guild("c", "gamma")};
}

// The id is copied out before the guild is moved into the result.
rest::JoinedGuild joined(types::Guild guild) {
  std::string id = guild.id;
  return {std::move(id), std::move(guild)};
}

// The popup is busy with ticket 1, the ticket the ChannelCreated event below carries, for server
// "b".
void open_new_channel_popup(app::App& app) {
  app::CreateChannelModal& popup = app.create_channel.emplace();
  popup.guild_id = "b";
  popup.name = "new";
  popup.form.busy = true;
  popup.form.ticket = 1;
}

// Neither an info without a member count nor a failed request may add an entry to member_counts.
TEST(ApplyServers, MemberCountOnlyWhenGiven) {
  AppFixture f;
  f.apply(AppEvent::GuildInfoLoaded{types::GuildInfo{std::nullopt, 3, std::nullopt}, "a"});
  f.apply(AppEvent::GuildInfoLoaded{Error("parse guild"), "a"});
  EXPECT_TRUE(f.app().member_counts.empty());
  f.apply(AppEvent::GuildInfoLoaded{types::GuildInfo{42, 3, std::nullopt}, "a"});
  EXPECT_EQ(f.app().member_counts["a"], 42u);
  EXPECT_EQ(f.app().status, "connecting…");
}

TEST(ApplyServers, JoinedServerIsSortedInSelectedAndItsChannelsAsked) {
  AppFixture f;
  f.app().guilds = three_servers();
  f.app().join_modal.emplace().input = "abc";
  f.app().join_modal->form.busy = true;
  f.app().join_modal->form.ticket = 1;
  // A nonzero channel row, so the test can check that the join resets it to 0.
  f.app().selected_channel = 4;
  // Not overdue, and ticket 1 matches the join popup's form ticket.
  const auto follow_up = f.apply(AppEvent::InviteJoined{joined(guild("n", "Delta")), false, 1});
  EXPECT_EQ(ids(f.app().guilds), (std::vector<std::string>{"a", "b", "n", "c"}));
  EXPECT_FALSE(f.app().join_modal);
  EXPECT_EQ(f.app().status, "joined server");
  // Row 3 is n: list index 2 plus the direct-messages row.
  EXPECT_EQ(f.app().selected_guild, 3u);
  EXPECT_EQ(f.app().selected_channel, 0u);
  EXPECT_EQ(f.app().focus, app::Pane::Channels);
  ASSERT_TRUE(follow_up && follow_up->is<Action::LoadGuildChannels>());
  EXPECT_EQ(std::get<Action::LoadGuildChannels>(follow_up->kind).guild_id, "n");

  // A server already listed stays as it is, and is selected all the same.
  const auto again = f.apply(AppEvent::InviteJoined{joined(guild("b", "renamed"))});
  // The listed name wins over the reply's "renamed".
  EXPECT_EQ(f.app().guilds[1].name, "beta");
  // Row 2 is b, list index 1.
  EXPECT_EQ(f.app().selected_guild, 2u);
  EXPECT_TRUE(again && again->is<Action::LoadGuildChannels>());
}

// A join answered with the server's id alone has worked: the popup closes at once and the
// server is listed when its name comes, from GUILD_CREATE whichever arrives first, or from the
// guild request made when the join's overdue report finds it still missing.
TEST(ApplyServers, AJoinNamingTheServerByIdAloneListsItWhenItsNameComes) {
  using gateway::GatewayEvent;
  // The plain reply naming only the id, then the report the join sends when it is overdue.
  const auto by_id = [] { return AppEvent::InviteJoined{rest::JoinedGuild{"n", std::nullopt}, false, 1}; };
  const auto overdue = [] { return AppEvent::InviteJoined{rest::JoinedGuild{"n", std::nullopt}, true, 1}; };
  const auto guild_create = [](const char* id) {
    return AppEvent::Gateway{{GatewayEvent::GuildCreate{guild(id, "Delta")}}};
  };
  const auto info = [](const char* id) {
    return AppEvent::GuildInfoLoaded{types::GuildInfo{7, 2, "Delta"}, id};
  };
  // Turns each follow-up into a short string, "-" for none or Noop, so that a case can list them
  // in order.
  const auto described = [](const std::optional<Action>& a) -> std::string {
    if (!a || a->is<Action::Noop>()) return "-";
    if (a->is<Action::LoadGuildChannels>()) return "channels " + std::get<Action::LoadGuildChannels>(a->kind).guild_id;
    if (a->is<Action::FetchGuildInfo>()) return "info " + std::get<Action::FetchGuildInfo>(a->kind).guild_id;
    return "other";
  };
  struct Case {
    const char* name;
    bool list_loading;
    std::vector<AppEvent> events;
    std::vector<std::string> follow_ups;  // one per event
    std::vector<std::string> listed;
    std::size_t selected;  // the server row shown at the end: gamma's (3, then 4 once a row comes before it) unless the join picks n
    std::string status;
  } cases[] = {
      {"GUILD_CREATE after the reply: listed beside the shown server",
       false, {by_id(), guild_create("n"), overdue()}, {"-", "-", "-"}, {"a", "b", "n", "c"}, 4, "joined server: Delta"},
      {"GUILD_CREATE before the reply: the reply selects it",
       false, {guild_create("n"), by_id(), overdue()}, {"-", "channels n", "-"}, {"a", "b", "n", "c"}, 3, "joined server"},
      {"no GUILD_CREATE in time: the server is asked for",
       false, {by_id(), overdue(), info("n")}, {"-", "info n", "-"}, {"a", "b", "n", "c"}, 4, "joined server: Delta"},
      {"no GUILD_CREATE at all and the request failed: not listed, the join still done",
       false, {by_id(), overdue(), AppEvent::GuildInfoLoaded{Error("guild info"), "n"}}, {"-", "info n", "-"}, {"a", "b", "c"}, 3,
       "joined server"},
      {"a GUILD_CREATE while the list loads is the list's", true, {guild_create("z")}, {"-"}, {"a", "b", "c"}, 3, "connecting…"},
      {"a server joined elsewhere appears without a notice", false, {guild_create("z")}, {"-"}, {"a", "b", "z", "c"}, 4,
       "connecting…"},
      {"the counts of a server not being joined list nothing", false, {info("z")}, {"-"}, {"a", "b", "c"}, 3, "connecting…"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionFixture f;
    f.app().guilds = three_servers();
    f.app().selected_guild = 3;  // gamma
    // While the server list is loading, a GUILD_CREATE belongs to that load and is not treated as
    // a join.
    f.app().loading_guilds = c.list_loading;
    f.app().join_modal.emplace().input = "abc";
    f.app().join_modal->form.busy = true;
    f.app().join_modal->form.ticket = 1;
    std::vector<std::string> follow_ups;
    // Collects one described follow-up per event, in the order they were applied.
    for (auto& event : c.events) follow_ups.push_back(described(f.apply(std::move(event))));
    EXPECT_EQ(follow_ups, c.follow_ups);
    EXPECT_EQ(ids(f.app().guilds), c.listed);
    EXPECT_EQ(f.app().selected_guild, c.selected);
    EXPECT_EQ(f.app().status, c.status);
    // Only a finished join ends with a "joined" status, and only then must its popup be closed.
    if (c.status.starts_with("joined")) {
      EXPECT_FALSE(f.app().join_modal) << "the join worked";
    }
  }
}

TEST(ApplyServers, LeftServerGoesEverywhereAndTheRowMovesUp) {
  struct Case {
    std::size_t selected_before;
    std::size_t selected_after;
  } cases[] = {{0, 0}, {3, 2}, {1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected_before);
    AppFixture f;
    f.app().guilds = three_servers();
    f.app().channels_by_guild["a"] = {channel("x", 0)};
    f.app().loaded_guilds.insert("a");
    f.app().member_counts["a"] = 5;
    f.app().selected_guild = c.selected_before;
    // A nonzero channel row, so the test can check that leaving resets it.
    f.app().selected_channel = 2;
    f.apply(AppEvent::GuildLeft{{}, "a"});
    EXPECT_EQ(ids(f.app().guilds), (std::vector<std::string>{"b", "c"}));
    EXPECT_FALSE(f.app().channels_by_guild.contains("a"));
    EXPECT_FALSE(f.app().loaded_guilds.contains("a"));
    EXPECT_FALSE(f.app().member_counts.contains("a"));
    EXPECT_EQ(f.app().selected_guild, c.selected_after);
    EXPECT_EQ(f.app().selected_channel, 0u);
    EXPECT_EQ(f.app().status, "left server");
  }
  // A failed leave changes nothing but the status, which carries the error text whole.
  AppFixture f;
  f.app().guilds = three_servers();
  f.app().selected_guild = 3;
  f.apply(AppEvent::GuildLeft{Error("HTTP status client error (403 Forbidden) for url (u)"), "a"});
  EXPECT_EQ(f.app().guilds.size(), 3u);
  EXPECT_EQ(f.app().selected_guild, 3u);
  EXPECT_EQ(f.app().status, "leave: HTTP status client error (403 Forbidden) for url (u)");
}

// The server that takes the selection from the one left asks for what selecting it by a key
// would; a selection elsewhere stays on its own server and asks for nothing.
TEST(ApplyServers, LeftServerHandsTheSelectionOnWithItsLoads) {
  // above_loaded and above_counted set alpha's loaded and counted state before the leave;
  // follow_up names the expected action, or "none".
  struct Case {
    const char* name;
    std::string left;
    std::size_t selected_before;
    bool above_loaded, above_counted;
    std::size_t selected_after;
    std::string follow_up;
  } cases[] = {
      {"left the selected: the one above never loaded", "b", 2, false, false, 1, "LoadGuildChannels(a)"},
      {"left the selected: the one above loaded, not counted", "b", 2, true, false, 1, "FetchGuildInfo(a)"},
      {"left the selected: the one above loaded and counted", "b", 2, true, true, 1, "none"},
      {"left the first: the direct messages take it", "a", 1, false, false, 0, "none"},
      {"left one above the selected", "a", 3, false, false, 2, "none"},
      {"left one below the selected", "c", 1, false, false, 1, "none"},
      {"left one while the direct messages are shown", "b", 0, false, false, 0, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    f.app().guilds = three_servers();
    if (c.above_loaded) f.app().loaded_guilds.insert("a");
    if (c.above_counted) f.app().member_counts["a"] = 5;
    f.app().selected_guild = c.selected_before;
    const auto follow_up = f.apply(AppEvent::GuildLeft{{}, c.left});
    EXPECT_EQ(f.app().selected_guild, c.selected_after);
    std::string asked = "none";
    // Reduces the follow-up to a comparable string; any action of another kind is "another
    // action".
    if (follow_up && follow_up->is<Action::LoadGuildChannels>())
      asked = "LoadGuildChannels(" + std::get<Action::LoadGuildChannels>(follow_up->kind).guild_id + ")";
    else if (follow_up && follow_up->is<Action::FetchGuildInfo>())
      asked = "FetchGuildInfo(" + std::get<Action::FetchGuildInfo>(follow_up->kind).guild_id + ")";
    else if (follow_up)
      asked = "another action";
    EXPECT_EQ(asked, c.follow_up);
  }
}

// The new channel goes after the existing ones; its messages are asked for even though
// loaded_channels already lists it.
TEST(ApplyServers, CreatedChannelIsSelectedAndItsMessagesAlwaysAsked) {
  AppFixture f;
  f.app().guilds = three_servers();
  f.app().channels_by_guild["b"] = {channel("general", 0, 0), channel("zoo", 0, 9)};
  open_new_channel_popup(f.app());
  f.app().loaded_channels.insert("new");  // not consulted
  types::Channel created = channel("new", 2, 5);
  const auto follow_up = f.apply(AppEvent::ChannelCreated{created, "b", 1});
  EXPECT_EQ(ids(f.app().channels_by_guild["b"]), (std::vector<std::string>{"general", "zoo", "new"}));
  EXPECT_FALSE(f.app().create_channel);
  EXPECT_EQ(f.app().status, "channel created");
  // Row 2 is server b, where the channel was created.
  EXPECT_EQ(f.app().selected_guild, 2u);
  ASSERT_NE(f.app().current_channel(), nullptr);
  EXPECT_EQ(f.app().current_channel()->id, "new");
  EXPECT_EQ(f.app().focus, app::Pane::Messages);
  ASSERT_TRUE(follow_up && follow_up->is<Action::LoadMessages>());
  EXPECT_EQ(std::get<Action::LoadMessages>(follow_up->kind).channel_id, "new");
}

}  // namespace
}  // namespace kestrel::main
