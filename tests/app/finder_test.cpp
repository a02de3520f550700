/*
 * Drives the finder through open_finder, update_finder and close_finder, checking the ranked
 * FinderItem list it builds from a fixed Direct Messages entry, the account's servers, their
 * channels and the direct message channels. Each query change goes through set_query, which writes
 * the query and then recomputes the items, so the list never reflects a stale query. Both helpers
 * dereference the finder and so expect it open.
 */
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "fixtures.hpp"
#include "support/numbered.hpp"

namespace kestrel::app {
namespace {

using namespace testing;

std::vector<std::string> labels(const App& app) {
  std::vector<std::string> out;
  for (const FinderItem& item : app.finder->items) out.push_back(item.label);
  return out;
}

void set_query(App& app, std::string query) {
  app.finder->query = std::move(query);
  app.update_finder();
}

TEST(Finder, OpensWithTheDirectMessageEntryAlone) {
  App app;
  app.open_finder();
  ASSERT_TRUE(app.finder);
  ASSERT_EQ(app.finder->items.size(), 1u);
  EXPECT_EQ(app.finder->items[0],
            (FinderItem{"Direct Messages", "__dms__", std::nullopt, 5, false}));
  app.close_finder();
  EXPECT_FALSE(app.finder);
  // Updating a closed finder must not reopen it: the finder stays empty until open_finder is
  // called again.
  app.update_finder();  // closed: nothing happens
  EXPECT_FALSE(app.finder);
}

TEST(Finder, EmptyQueryListsEverythingInCandidateOrder) {
  App app;
  app.guilds = {guild("g1", "Alpha"), guild("g2", "Beta")};
  types::Channel general = channel("c1", 0);
  general.name = "general";
  types::Channel voice = channel("c2", 2);
  voice.name = "lounge";
  types::Channel thread = channel("c3", 11, 0, "c1");
  thread.name = "idea";
  app.channels_by_guild["g1"] = {channel("cat", 4), general, voice, thread};
  app.channels_by_guild["g3"] = {channel("orphan", 0)};  // not one of the account's servers
  app.dm_channels = {dm("d1", "5", {user("u1", "ann", "Ann")})};
  app.open_finder();
  // Candidate order is the fixed entry, then servers in guilds order, then each listed server's
  // channels in stored order with a mark by type (0 #, 2 ♪, 11 ↳), then direct messages. The
  // category (type 4) and the channel of the unlisted server g3 are left out.
  EXPECT_EQ(labels(app), (std::vector<std::string>{"Direct Messages", "Alpha", "Beta",
                                                   "# general  ·  Alpha", "♪ lounge  ·  Alpha",
                                                   "↳ idea  ·  Alpha", "@ Ann  ·  Direct Messages"}));
  const FinderItem& dm_item = app.finder->items.back();
  EXPECT_EQ(dm_item.guild_id, "__dms__");
  EXPECT_EQ(dm_item.channel_id, "d1");
  EXPECT_TRUE(dm_item.is_channel);
  const FinderItem& channel_item = app.finder->items[3];
  EXPECT_EQ(channel_item.guild_id, "g1");
  EXPECT_EQ(channel_item.channel_id, "c1");
}

TEST(Finder, RanksByScoreWithTheDirectMessageBonus) {
  App app;
  app.guilds = {guild("g1", "dm"), guild("g2", "other")};
  app.open_finder();
  set_query(app, "dm");
  ASSERT_EQ(app.finder->items.size(), 2u);
  EXPECT_EQ(app.finder->items[0].label, "Direct Messages");
  // "dm" scores 9 on "Direct Messages" through its two word starts, and the fixed entry adds its
  // bonus of 5, giving 14; under the empty query it scored the bonus alone, 5.
  EXPECT_EQ(app.finder->items[0].score, 14);
  EXPECT_EQ(app.finder->items[1].label, "dm");
  EXPECT_EQ(app.finder->items[1].score, 9);

  // A channel is scored on "{server} {channel}", so the server name helps it match.
  types::Channel general = channel("c1", 0);
  general.name = "general";
  app.channels_by_guild["g2"] = {general};
  set_query(app, "oth gen");
  ASSERT_EQ(app.finder->items.size(), 1u);
  EXPECT_EQ(app.finder->items[0].channel_id, "c1");
}

TEST(Finder, KeepsFiftyAndClampsTheSelection) {
  App app;
  for (int i = 0; i < 60; ++i) app.guilds.push_back(guild(test::numbered("g", i), test::numbered("srv", i)));
  for (const char* name : {"tri-a", "tri-b", "tri-c"}) app.guilds.push_back(guild(name, name));
  app.open_finder();
  // srv0 to srv59 tie: each label is four or five bytes, and the length penalty is 1 for both (4/4
  // and 5/4 round down). So the cut at 50 keeps the first fifty in candidate order.
  set_query(app, "srv");
  EXPECT_EQ(app.finder->items.size(), 50u);
  EXPECT_EQ(app.finder->items[0].label, "srv0") << "equal scores keep candidate order";
  EXPECT_EQ(app.finder->items[49].label, "srv49");

  app.finder->selected = 40;
  set_query(app, "tri");
  EXPECT_EQ(app.finder->items.size(), 3u);
  // Selection 40 lies past the three items, so it clamps to the last index, 2; an empty list
  // brings it to 0.
  EXPECT_EQ(app.finder->selected, 2u);
  set_query(app, "nothing matches this");
  EXPECT_TRUE(app.finder->items.empty());
  EXPECT_EQ(app.finder->selected, 0u);
}

}  // namespace
}  // namespace kestrel::app
