/*
 * Tests nav, which moves the selection in the focused pane by a signed step and may return a load
 * request, and nav_end, which jumps to the last row. The sample app has four server rows, the DM
 * row and then g1 to g3. Server moves wrap around. Channel moves skip categories and wrap. Message
 * moves stop at the ends and ask for an older page past the oldest. Member moves stop at the ends.
 */
#include "input/nav.hpp"

#include <gtest/gtest.h>

#include "input/support.hpp"

namespace kestrel::input {
namespace {

using namespace testing;
using app::Pane;

TEST(Nav, ServersWrapAndAskForWhatIsMissing) {
  app::App app = sample_app();
  // Going up from row 0 wraps to row 3, whose channels are not loaded yet.
  EXPECT_EQ(describe(nav(app, -1)), "LoadGuildChannels(g3)") << "Up on the DM row goes to the last server";
  EXPECT_EQ(app.selected_guild, 3u);
  EXPECT_EQ(describe(nav(app, +1)), "Noop");
  EXPECT_EQ(app.selected_guild, 0u);

  // From row 0, a step of 10 over 4 rows lands on row 2, since 10 mod 4 = 2.
  EXPECT_EQ(describe(nav(app, +10)), "LoadGuildChannels(g2)") << "10 modulo 4 rows";
  EXPECT_EQ(app.selected_guild, 2u);

  // the first visit asks for the channel list, a later one for the details
  app.loading_guild_channels.insert("g2");
  // Leaving and coming back to g2 while its channels are loading asks for its details instead.
  // Once its member count is known, coming back asks for nothing.
  nav(app, -1);
  EXPECT_EQ(describe(nav(app, +1)), "FetchGuildInfo(g2)");
  app.member_counts["g2"] = 5;
  nav(app, -1);
  EXPECT_EQ(describe(nav(app, +1)), "Noop");
}

TEST(Nav, ServerMoveResetsChannelAndMembersOnly) {
  app::App app = sample_app();
  app.selected_channel = 2;
  app.selected_member = 4;
  app.member_scroll = 3;
  app.selected_message = "m2";
  app.message_scroll = 7;
  // A server move resets the channel and member selection but keeps the message selection and
  // message scroll.
  nav(app, +1);
  EXPECT_EQ(app.selected_channel, 0u);
  EXPECT_EQ(app.selected_member, 0u);
  EXPECT_EQ(app.member_scroll, 0u);
  EXPECT_EQ(app.selected_message, "m2");
  EXPECT_EQ(app.message_scroll, 7u);

  // A default App has only the DM row, so even -10 stays on row 0.
  app::App one_row;  // only the DM row: nothing moves
  EXPECT_EQ(describe(nav(one_row, -10)), "Noop");
  EXPECT_EQ(one_row.selected_guild, 0u);
}

TEST(Nav, ChannelsSkipCategoriesAndWrap) {
  app::App app = app_with_server({channel("k1", 4, 0), channel("a", 0, 0, "k1"), channel("b", 2, 1, "k1"),
                                  channel("k2", 4, 1)});
  app.focus = Pane::Channels;
  const auto rows = ids(app.visible_channels());
  ASSERT_EQ(rows, (std::vector<std::string>{"k1", "a", "b", "k2"}));
  app.selected_channel = 2;  // b, the last channel
  // From b, the last channel, +1 passes k2, wraps and passes k1 to land on a, whose messages are
  // requested.
  EXPECT_EQ(describe(nav(app, +1)), "LoadMessages(a)") << "over k2 and k1 to the first channel";
  EXPECT_EQ(app.selected_channel, 1u);
  EXPECT_EQ(describe(nav(app, -1)), "Noop") << "up from a wraps to b, a voice channel";
  EXPECT_EQ(app.selected_channel, 2u);
  // With a already loading, landing on it again sends no second request.
  app.loading_messages.insert("a");
  EXPECT_EQ(describe(nav(app, -1)), "Noop") << "a is in flight";
  EXPECT_EQ(app.selected_channel, 1u);

  EXPECT_EQ(describe(nav_end(app)), "Noop");
  EXPECT_EQ(app.selected_channel, 3u) << "G may land on a category";

  app::App only_categories = app_with_server({channel("k1", 4, 0), channel("k2", 4, 1)});
  only_categories.focus = Pane::Channels;
  // With nothing but categories there is no row to land on, so the step returns Noop.
  EXPECT_EQ(describe(nav(only_categories, +1)), "Noop");
}

TEST(Nav, MessagesAndOlderPages) {
  app::App app = sample_app();
  show_channel(app, "t1");
  app.message_scroll = 3;
  // With no message selected, the move starts from the newest message, m3, so -1 selects m2.
  nav(app, -1);
  EXPECT_EQ(app.selected_message, "m2") << "the move starts from the newest";
  // The move stops at m3, the newest message, and the message scroll goes back to 0.
  nav(app, +10);
  EXPECT_EQ(app.selected_message, "m3");
  EXPECT_EQ(app.message_scroll, 0u);

  // Going past m1, the oldest message, asks for the page before m1 and marks t1 as loading older
  // messages.
  EXPECT_EQ(describe(nav(app, -10)), "LoadOlder(t1,m1)");
  EXPECT_TRUE(app.loading_older.contains("t1"));
  EXPECT_EQ(describe(nav(app, -1)), "Noop") << "one older page at a time";
  app.loading_older.clear();
  EXPECT_EQ(describe(nav(app, -1)), "LoadOlder(t1,m1)") << "again once the page has arrived";
  EXPECT_EQ(describe(nav(app, +1)), "Noop");

  // In t2 there are no messages, so up raises the scroll and down lowers it, never below 0.
  show_channel(app, "t2");  // no messages: only the scroll moves
  app.message_scroll = 0;
  nav(app, -1);
  EXPECT_EQ(app.message_scroll, 1u);
  nav(app, +10);
  EXPECT_EQ(app.message_scroll, 0u);
  app.message_scroll = 65530;
  nav(app, -10);
  // The scroll stops at 65535, so 65530 moved up by 10 ends at 65535.
  EXPECT_EQ(app.message_scroll, 65535u);
}

TEST(Nav, MembersAndEnds) {
  app::App app = sample_app();
  show_channel(app, "t1");
  app.focus = Pane::Members;
  // With two members, +10 stops on the last one, index 1.
  nav(app, +10);
  EXPECT_EQ(app.selected_member, 1u);
  EXPECT_EQ(app.member_scroll, 0u);
  nav(app, -1);
  EXPECT_EQ(app.selected_member, 0u);
  nav_end(app);
  EXPECT_EQ(app.selected_member, 1u);

  app.focus = Pane::Servers;
  // On the server pane, nav_end jumps to row 3, asks for g3's channels and resets the channel
  // selection.
  EXPECT_EQ(describe(nav_end(app)), "LoadGuildChannels(g3)");
  EXPECT_EQ(app.selected_guild, 3u);
  EXPECT_EQ(app.selected_channel, 0u);
}

}  // namespace
}  // namespace kestrel::input
