/*
 * Pins down the order visible_channels gives a server's channels and the direct-message list, and
 * how it copes with out-of-range selections. It also checks how reselect_channel finds a channel's
 * new index after the order changes. Each table case builds a fresh App and compares channel ids
 * in display order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/app.hpp"
#include "fixtures.hpp"

namespace kestrel::app {
namespace {

using namespace testing;
using Ids = std::vector<std::string>;

TEST(VisibleChannels, ServerListInSidebarOrder) {
  struct Case {
    const char* name;
    std::vector<types::Channel> list;
    Ids expected;
  };
  // In the rank case the second argument outranks the third: 0, 5, 15, 2, 13, 14 and 20 come in
  // that order, so forum at position 0 still follows news at 9.
  const Case cases[] = {
      {"categories by position, uncategorised first",
       {channel("B", 4, 2), channel("b", 0, 0, "B"), channel("A", 4, 1), channel("a", 0, 0, "A"),
        channel("t", 0, 0)},
       {"t", "A", "a", "B", "b"}},
      {"rank decides before position",
       {channel("voice", 2, 0), channel("text", 0, 5), channel("forum", 15, 0),
        channel("news", 5, 9), channel("dir", 14, 0), channel("odd", 20, 0),
        channel("stage", 13, 1)},
       {"text", "news", "forum", "voice", "stage", "dir", "odd"}},
      {"absent position counts as 0",
       {channel("one", 0, 1), channel("none", 0), channel("minus", 0, -1)},
       {"minus", "none", "one"}},
      {"equal positions keep stored order",
       {channel("C2", 4, 1), channel("C1", 4, 1), channel("y", 0, 3, "C2"), channel("x", 0, 3, "C2")},
       {"C2", "y", "x", "C1"}},
      {"a missing category hides its children; an empty category stays",
       {channel("lost", 0, 0, "gone"), channel("E", 4, 0), channel("t", 0, 0)},
       {"t", "E"}},
      {"threads follow their parent channel",
       {channel("C", 4, 0), channel("forum", 15, 1, "C"), channel("text", 0, 2, "C"),
        channel("thread-of-text", 11, 0, "text"), channel("thread-of-forum", 11, 0, "forum"),
        channel("top", 0, 0), channel("thread-of-top", 11, 0, "top")},
       {"top", "thread-of-top", "C", "text", "thread-of-text", "forum", "thread-of-forum"}},
      {"a category is a header whatever its own parent",
       {channel("C", 4, 0, "t"), channel("t", 0, 0), channel("c", 0, 0, "C")},
       {"t", "C", "c"}},
      {"a thread whose parent is hidden still shows, at the end",
       {channel("hidden", 0, 0, "gone"), channel("th", 11, 0, "hidden"), channel("t", 0, 0)},
       {"t", "th"}},
      {"a parent cycle shows both, at the end",
       {channel("p", 11, 0, "q"), channel("q", 11, 1, "p"), channel("t", 0, 0)},
       {"t", "p", "q"}},
  };
  // SCOPED_TRACE adds the case's name to any failure inside the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const App app = app_with_server(c.list);
    EXPECT_EQ(ids(app.visible_channels()), c.expected);
  }
}

TEST(VisibleChannels, ToleratesSelectionsPastTheLists) {
  App app = app_with_server({channel("t", 0)});
  // Index 0 is the direct messages and index 1 the only server, so 2 is past the list. The channel
  // list is empty, the guild id is empty and no channel is current.
  app.selected_guild = 2;
  EXPECT_TRUE(app.visible_channels().empty());
  EXPECT_EQ(app.current_guild_id(), "");
  EXPECT_EQ(app.current_channel(), nullptr);

  app.selected_guild = 1;
  EXPECT_EQ(app.current_guild_id(), "g1");
  // The server has one visible channel, so index 1 is out of range.
  app.selected_channel = 1;
  EXPECT_EQ(app.current_channel(), nullptr);
  app.selected_channel = 0;
  ASSERT_NE(app.current_channel(), nullptr);
  EXPECT_EQ(app.current_channel()->id, "t");

  app.selected_guild = 0;
  EXPECT_EQ(app.current_guild_id(), "__dms__");

  // A server with no channel list stored shows nothing rather than failing.
  App unloaded;
  unloaded.guilds.push_back(guild("g9", "Nine"));
  unloaded.selected_guild = 1;
  EXPECT_TRUE(unloaded.visible_channels().empty());
}

TEST(VisibleChannels, DirectMessagesNewestFirst) {
  struct Case {
    const char* name;
    std::vector<types::Channel> dms;
    Ids expected;
    Ids unsent = {};  // direct messages whose last message is a local copy still being sent
  };
  // These cases compare ids as decimal numbers. More digits is newer, equal lengths compare as
  // text, leading zeros are not counted, and an absent id sorts with "0".
  const Case cases[] = {
      {"a longer id is newer", {dm("99", "99"), dm("100", "100")}, {"100", "99"}},
      {"18 digits against 19 digits",
       {dm("old", "999999999999999999"), dm("new", "1000000000000000000")},
       {"new", "old"}},
      {"equal lengths compare as text", {dm("a", "123"), dm("b", "321")}, {"b", "a"}},
      {"absent counts as 0", {dm("none", std::nullopt), dm("one", "1"), dm("zero", "0")},
       {"one", "none", "zero"}},
      {"an unsent copy is the newest", {dm("sent", "1f3a9c"), dm("big", "999999999999999999999")},
       {"sent", "big"}, {"sent"}},
      {"an unsent copy whose nonce is all digits is the newest too",
       {dm("big", "1300000000000000000"), dm("sent", "4711000000000042")}, {"sent", "big"}, {"sent"}},
      {"a confirmed message is ordered by its id, whatever its shape",
       {dm("hex", "1f3a9c"), dm("one", "1")}, {"one", "hex"}},
      {"ties keep stored order", {dm("x", "5"), dm("y", "5"), dm("p", "ab"), dm("q", "cd")},
       {"p", "q", "x", "y"}, {"p", "q"}},
      {"leading zeros do not make an id newer", {dm("padded", "0099"), dm("plain", "100")},
       {"plain", "padded"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    app.dm_channels = c.dms;
    // Each id in `unsent` gets a local unsent copy whose nonce is that direct message's last
    // message id, as sending leaves it.
    for (const types::Channel& channel : c.dms) {
      if (std::find(c.unsent.begin(), c.unsent.end(), channel.id) != c.unsent.end())
        app.messages_by_channel[channel.id] = {unsent_copy(*channel.last_message_id, channel.id, user("me", "me"))};
    }
    EXPECT_EQ(ids(app.visible_channels()), c.expected);
  }
}

// Sending puts the nonce where the last message id goes until the echo arrives, so the DM just
// written to jumps to the top at once and stays selected after reselection. The nonce here is
// all digits, as about one in 1,800 is: its shape must not make it look like an old id.
TEST(VisibleChannels, SendingToTheBottomDirectMessageMovesItToTheTop) {
  // The ids descend, so the list starts as a, b, c, and index 2 selects c.
  App app;
  app.dm_channels = {dm("a", "1200000000000000000"), dm("b", "1100000000000000000"),
                     dm("c", "990000000000000000")};
  ASSERT_EQ(ids(app.visible_channels()), (Ids{"a", "b", "c"}));
  app.selected_channel = 2;

  for (types::Channel& channel : app.dm_channels) {
    // The nonce has 16 digits, fewer than the others' 19 and 18, so ordered as an id it would stay
    // at the bottom.
    if (channel.id == "c") channel.last_message_id = "1730000000000042";
  }
  app.messages_by_channel["c"] = {unsent_copy("1730000000000042", "c", user("me", "me"))};
  // Reselecting by id after the order changed moves the selection to c's new index.
  app.reselect_channel("c");

  EXPECT_EQ(ids(app.visible_channels()), (Ids{"c", "a", "b"}));
  EXPECT_EQ(app.selected_channel, 0u);
}

TEST(ReselectChannel, FindsTheIdOrLeavesTheSelection) {
  // The visible order is t, C, x: uncategorised channels first, then the category and its child.
  App app = app_with_server({channel("C", 4, 0), channel("x", 0, 0, "C"), channel("t", 0, 0)});
  app.selected_channel = 1;
  app.reselect_channel("x");
  EXPECT_EQ(app.selected_channel, 2u);
  app.reselect_channel("C");
  EXPECT_EQ(app.selected_channel, 1u);
  app.reselect_channel("nowhere");
  EXPECT_EQ(app.selected_channel, 1u);
  app.reselect_channel("X");  // ids match exactly
  EXPECT_EQ(app.selected_channel, 1u);
}

}  // namespace
}  // namespace kestrel::app
