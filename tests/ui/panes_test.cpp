/*
 * Tests for the server, channel and member side panes, and for the window_start arithmetic they
 * scroll with. Each test builds an app::App with one of the builder functions below and paints a
 * pane into a buffer of a given size through the pane helper. It then checks the text of every row
 * with expect_rows, and the colours and weights of chosen rows through a Legend that maps one
 * character to each look. The server and channel panes count the Direct Messages entry as index 0,
 * ahead of the guilds, so selected_guild 1 is the first guild and 0 is the DM list.
 */
#include <gtest/gtest.h>

#include "ui/channel_pane.hpp"
#include "ui/list_window.hpp"
#include "ui/member_pane.hpp"
#include "ui/server_pane.hpp"
#include "ui_fixtures.hpp"
#include "support/numbered.hpp"

namespace kestrel::ui {
namespace {

using namespace testing;
namespace p = palette;

// Adapts a pane's draw function to paint so that it gets the whole width × height area; each call
// paints a fresh buffer, so a test can change the app and call again.
template <class Draw>
tui::Buffer pane(const app::App& app, int width, int height, Draw draw_pane) {
  return paint(width, height, [&](tui::Frame& f) { draw_pane(app, f.area(), f.buffer()); });
}

// With more than one row, the cases pin first = selected + 2 − rows, kept between 0 and items −
// rows. With 10 rows, selecting 8 starts at 0, selecting 9 starts at 1 so that row 10 shows as
// look-ahead, and selecting 15 starts at 7. Selecting 29 or 40 clamps to 20, and five items in ten
// rows start at 0.
TEST(WindowStart, KeepsTheSelectionInViewWithOneRowOfLookAhead) {
  struct Case {
    std::size_t items, rows, selected, first;
  } cases[] = {
      {30, 10, 8, 0}, {30, 10, 9, 1}, {30, 10, 29, 20}, {30, 10, 15, 7}, {5, 10, 4, 0},
      // one visible row shows the selection itself, not the row after it
      {30, 1, 0, 0}, {30, 1, 5, 5}, {30, 1, 29, 29},
      // a selection past the end shows the last rows
      {30, 10, 40, 20},
  };
  for (const Case& c : cases) {
    // Prints items, rows and selected, so a failing case names its inputs.
    SCOPED_TRACE(::testing::PrintToString(std::vector<std::size_t>{c.items, c.rows, c.selected}));
    EXPECT_EQ(window_start(c.items, c.rows, c.selected), c.first);
  }
}

// Alpha is selected and has 3 unread. Beta has none, draws muted and is loading its channels. The
// Direct Messages row, with its one unread DM, draws bold white.
app::App servers_app() {
  app::App app;
  app.guilds = {guild("g1", "Alpha"), guild("g2", "Beta Very Long Server Name")};
  app.channels_by_guild["g1"] = {channel("c1", 0)};
  app.channels_by_guild["g2"] = {channel("c2", 0)};
  app.unread["c1"] = 3;
  app.unread["c2"] = 0;
  app.dm_channels = {dm("d1", std::nullopt)};
  app.unread["d1"] = 1;
  app.loading_guild_channels.insert("g2");
  app.selected_guild = 1;
  return app;
}

TEST(ServersPane, RowsWithUnreadSelectionLoadingAndCutNames) {
  const app::App app = servers_app();
  // 22 columns leave 20 inside: Beta's name is cut with … to fit after the spinner, and the one
  // spare inside row stays blank.
  const tui::Buffer buf = pane(app, 22, 6, draw_servers);
  test::expect_rows(buf, {box_top(" servers ", 22), box_row("   Direct Messages", 22), box_row("   Alpha", 22),
                          box_row(" ⠋ Beta Very Long S…", 22), box_row("", 22), box_bottom(22)});
  const test::Legend legend{{'F', look(p::accent, p::pane_bg, bold)},   {'|', look(p::muted, p::pane_bg)},
                            {'_', look(p::text, p::pane_bg)},
                            {'U', look(p::white, p::pane_bg, bold)},    {'S', look(p::white, p::accent, bold)}};
  const auto looks = test::look_rows(buf, legend);
  // A highlight covers only the row's text, 18 cells for "   Direct Messages" and 8 for "
  // Alpha"; the rest of the row keeps the plain text look.
  EXPECT_EQ(looks[1], "FUUUUUUUUUUUUUUUUUU__F");
  EXPECT_EQ(looks[2], "FSSSSSSSS____________F");
  EXPECT_EQ(looks[3], "F||||||||||||||||||||F");
}

// With loading_guilds set, the title takes the spinner frame picked by tick. A height of 2 leaves
// room only for the borders, so no rows are drawn.
TEST(ServersPane, TitleSpinnerAndTinyPane) {
  app::App app = servers_app();
  app.loading_guilds = true;
  app.tick = 23;
  app.focus = app::Pane::Servers;
  const tui::Buffer buf = pane(app, 22, 2, draw_servers);
  test::expect_rows(buf, {box_top(" ⠸ servers ", 22), box_bottom(22)});
  EXPECT_EQ(test::look_at(buf, 0, 0), look(p::accent, p::pane_bg, bold));
  EXPECT_EQ(test::look_at(buf, 2, 0), look(p::text, p::pane_bg));  // the title is not bold
}

// 29 guilds plus the Direct Messages row make 30 rows, 10 of them visible. Selecting 9 starts at
// window_start 1 (s0) and 29 starts at 20 (s19). Selecting 8 starts at 0, so the Direct Messages
// row, cut to six cells, comes first.
TEST(ServersPane, ScrollsToKeepTheSelectedServerInView) {
  app::App app;
  for (int i = 0; i < 29; ++i) app.guilds.push_back(guild(test::numbered("g", i), test::numbered("s", i)));
  app.selected_guild = 9;
  // Six cells of the first inside row, just right of the left border.
  const auto first_row = [&] { return cells(pane(app, 22, 12, draw_servers), 1, 1, 6); };
  EXPECT_EQ(first_row(), "   s0 ");
  app.selected_guild = 29;
  EXPECT_EQ(first_row(), "   s19");
  app.selected_guild = 8;
  EXPECT_EQ(first_row(), "   Dir");
}

// Per the expected rows, kind 2 draws ♪, kind 4 is a category heading drawn in capitals after ▾,
// and kind 15 draws 📋. The channels naming "work" are drawn indented under that heading.
app::App channels_app() {
  app::App app = server_app({
      channel("general", 0, 0),
      channel("memes", 0, 1),
      channel("lounge", 2, 2),
      channel("work", 4, 0),
      channel("tasks", 0, 0, "work"),
      channel("ideas", 15, 1, "work"),
  });
  // 150 unread show as 99+ and 99 as 99. Memes is also loading its messages, so a spinner sits
  // before its badge.
  app.unread["general"] = 150;
  app.unread["memes"] = 99;
  app.loading_messages.insert("memes");
  app.focus = app::Pane::Channels;
  return app;
}

TEST(ChannelsPane, CategoriesBadgesSpinnersAndIcons) {
  const app::App app = channels_app();
  const tui::Buffer buf = pane(app, 24, 9, draw_channels);
  // A blank row separates the channels with no category from the first category heading.
  test::expect_rows(buf, {box_top(" Guild ", 24), box_row("  # general", 24), box_row("  # memes  ⠋ 99 ", 24),
                          box_row("  ♪ lounge", 24), box_row("", 24), box_row(" ▾ WORK", 24),
                          box_row("    # tasks", 24), box_row("    📋 ideas", 24), box_bottom(24)});
  const test::Legend legend{{'|', look(p::accent, p::pane_bg, bold)}, {'_', look(p::text, p::pane_bg)},
                            {'S', look(p::white, p::accent, bold)},    {'m', look(p::muted, p::pane_bg)},
                            {'i', look(p::muted, p::pane_bg, italic)}, {'M', look(p::muted, p::pane_bg, bold)},
                            {'A', look(p::accent, p::pane_bg)},        {'R', look(p::white, p::red, bold)},
                            {'U', look(p::white, p::pane_bg, bold)}};
  const auto looks = test::look_rows(buf, legend);
  EXPECT_EQ(looks[1], "|SSSSSSSSSSS___________|");  // selected and focused: no badge
  // Memes has nine text cells in bold white, three accent cells holding the spinner, then a red
  // badge padded by a blank on each side.
  EXPECT_EQ(looks[2], "|UUUUUUUUUAAARRRR______|");
  // Muted italic marks the ♪ and 📋 kinds; tasks, a plain channel with no unread, draws plain
  // muted.
  EXPECT_EQ(looks[3], "|iiiiiiiiii____________|");
  // The heading's arrow is muted and its name muted bold.
  EXPECT_EQ(looks[5], "|mmmMMMM_______________|");
  EXPECT_EQ(looks[6], "|mmmmmmmmmmm___________|");
  EXPECT_EQ(looks[7], "|iiiii.iiiiii__________|");
}

// With focus on Servers, the selected general row drops the highlight and shows bold white text
// with its 99+ badge, red from column 12.
TEST(ChannelsPane, TheSelectedChannelShowsItsBadgeWhenThePaneLosesFocus) {
  app::App app = channels_app();
  app.focus = app::Pane::Servers;
  const tui::Buffer buf = pane(app, 24, 9, draw_channels);
  EXPECT_EQ(test::rows(buf)[1], box_row("  # general 99+ ", 24));
  EXPECT_EQ(test::look_at(buf, 1, 1), look(p::white, p::pane_bg, bold));
  EXPECT_EQ(test::look_at(buf, 12, 1), look(p::white, p::red, bold));
}

TEST(ChannelsPane, ALoadingListShowsTheSpinnerInTitleAndRow) {
  app::App app;
  app.guilds = {guild("g1", "A server with a long name")};
  app.selected_guild = 1;
  // The spinner shows in both the title, where the long name is cut, and the first row. Once the
  // load is cleared, the list is simply empty.
  app.loading_guild_channels.insert("g1");
  test::expect_rows(pane(app, 24, 4, draw_channels),
                    {box_top(" ⠋ A server with a l… ", 24), box_row(" ⠋ loading…", 24), box_row("", 24),
                     box_bottom(24)});
  app.loading_guild_channels.clear();
  test::expect_rows(pane(app, 24, 3, draw_channels),
                    {box_top(" A server with a l… ", 24), box_row("", 24), box_bottom(24)});
  // Index 0 is the DM list, so loading_dms drives the same loading row there.
  app.selected_guild = 0;
  app.loading_dms = true;
  EXPECT_EQ(test::rows(pane(app, 24, 3, draw_channels))[1], box_row(" ⠋ loading…", 24));
}

// A server whose channel list could not be loaded says why in its place, wrapped whole, and how
// to ask again, as a channel whose messages could not; a load in flight or a list held shows
// instead.
TEST(ChannelsPane, AListThatFailedToLoadSaysWhyAndHowToTryAgain) {
  app::App app;
  app.guilds = {guild("g1", "Alpha")};
  app.selected_guild = 1;
  // At 22 inside cells the message wraps at word breaks over four rows, followed by the retry
  // hint. The ✗ line is red and the hint muted.
  app.channel_list_failures["g1"] = "500 Internal Server Error";
  const tui::Buffer buf = pane(app, 24, 8, draw_channels);
  test::expect_rows(buf, {box_top(" Alpha ", 24), box_row(" ✗ couldn't load", 24), box_row(" channels — 500", 24),
                          box_row(" Internal Server", 24), box_row(" Error", 24), box_row(" :r to try again", 24),
                          box_row("", 24), box_bottom(24)});
  EXPECT_EQ(test::look_at(buf, 2, 1).fg, p::red);
  EXPECT_EQ(test::look_at(buf, 2, 5).fg, p::muted);

  // A load in flight shows its loading row in place of the failure, and a held channel list shows
  // its channels in place of it.
  app.loading_guild_channels.insert("g1");
  EXPECT_EQ(test::rows(pane(app, 24, 8, draw_channels))[1], box_row(" ⠋ loading…", 24));
  app.loading_guild_channels.clear();
  app.channels_by_guild["g1"] = {channel("c1", 0)};
  EXPECT_EQ(test::rows(pane(app, 24, 8, draw_channels))[1], box_row("  # c1", 24)) << "a list it has, it shows";
}

// Members come from the authors of the messages in general. Dan has no presence and lands under
// Offline, and eve is shown by her display name Eve. The count of 40 becomes the title's total.
app::App members_app() {
  app::App app = server_app({channel("general", 0)});
  const std::vector<std::pair<types::User, std::optional<types::Presence>>> people{
      {user("1", "zed"), types::Presence::Online},  {user("2", "amy"), types::Presence::Online},
      {user("3", "bob"), types::Presence::Idle},    {user("4", "cat"), types::Presence::Dnd},
      {user("5", "dan"), std::nullopt},             {user("6", "eve", "Eve"), types::Presence::Offline},
      {user("7", "fay"), types::Presence::Offline},
  };
  for (const auto& [person, presence] : people) {
    app.messages_by_channel["general"].push_back(message("m" + person.id, "general", person));
    if (presence) app.presences[person.id] = *presence;
  }
  app.member_counts["g1"] = 40;
  return app;
}

TEST(MembersPane, SectionsByPresenceWithCountsAndTheSelectedName) {
  app::App app = members_app();
  app.focus = app::Pane::Members;
  app.selected_member = 4;
  const tui::Buffer buf = pane(app, 24, 13, draw_members);
  // Sections go Online, Idle, Do Not Disturb and Offline, each headed by its count and sorted by
  // name within, so amy comes before zed. selected_member 4 counts only member rows, so it lands
  // on dan.
  test::expect_rows(buf, {box_top(" members · 7/40 ", 24), box_row(" Online — 2", 24), box_row("  ● amy", 24),
                          box_row("  ● zed", 24), box_row(" Idle — 1", 24), box_row("  ◐ bob", 24),
                          box_row(" Do Not Disturb — 1", 24), box_row("  ● cat", 24), box_row(" Offline — 3", 24),
                          box_row("  ○ dan", 24), box_row("  ○ Eve", 24), box_row("  ○ fay", 24), box_bottom(24)});
  // '_' is the reset foreground, as in the empty cells right of a name.
  const test::Legend legend{{'|', look(p::accent, p::pane_bg, bold)}, {'_', look(tui::Color::reset(), p::pane_bg)},
                            {'M', look(p::muted, p::pane_bg, bold)},   {'m', look(p::muted, p::pane_bg)},
                            {'g', look(p::green, p::pane_bg)},         {'a', look(p::amber, p::pane_bg)},
                            {'r', look(p::red, p::pane_bg)},           {'t', look(p::text, p::pane_bg)},
                            {'S', look(p::white, p::accent, bold)}};
  const auto looks = test::look_rows(buf, legend);
  // Headings are muted bold, and presence dots are green, amber, red or muted. Names are plain
  // text except offline ones, which are muted, and dan's selected name is white on accent.
  EXPECT_EQ(looks[1], "|MMMMMMMMMMM___________|");
  EXPECT_EQ(looks[2], "|__ggttt_______________|");
  EXPECT_EQ(looks[5], "|__aattt_______________|");
  EXPECT_EQ(looks[7], "|__rrttt_______________|");
  EXPECT_EQ(looks[9], "|__mmSSS_______________|");
  EXPECT_EQ(looks[10], "|__mmmmm_______________|");
}

// There are eleven rows, four of them visible. Without focus the window stays at the top. With
// focus, selecting fay (row 10) starts at window_start(11, 4, 10) = 7, the Offline heading.
TEST(MembersPane, WindowFollowsTheSelectedMemberOnlyWithFocus) {
  app::App app = members_app();
  app.selected_member = 6;
  const auto first_line = [&] { return test::rows(pane(app, 24, 6, draw_members))[1]; };
  EXPECT_EQ(first_line(), box_row(" Online — 2", 24));
  app.focus = app::Pane::Members;
  EXPECT_EQ(first_line(), box_row(" Offline — 3", 24));
}

// A member count equal to the known members drops the "/total", and a count of 0 is shown as the 7
// members known. With no messages, the title reads 0 and a dash fills the empty list.
TEST(MembersPane, TitlesAndTheEmptyPane) {
  app::App app = members_app();
  app.member_counts["g1"] = 7;
  EXPECT_EQ(test::rows(pane(app, 24, 3, draw_members))[0], box_top(" members · 7 ", 24));
  app.member_counts["g1"] = 0;
  EXPECT_EQ(test::rows(pane(app, 24, 3, draw_members))[0], box_top(" members · 7 ", 24));
  app.messages_by_channel.clear();
  test::expect_rows(pane(app, 24, 3, draw_members), {box_top(" members · 0 ", 24), box_row("  —", 24), box_bottom(24)});
}

// 24 − 7 = 17 cells: sixteen letters and the ellipsis.
TEST(MembersPane, LongNamesAreCutToTheWidthLessSeven) {
  app::App app = server_app({channel("general", 0)});
  app.messages_by_channel["general"].push_back(message("m1", "general", user("1", "abcdefghijklmnopqrstuvwxyz")));
  EXPECT_EQ(test::rows(pane(app, 24, 5, draw_members))[2], box_row("  ○ abcdefghijklmnop…", 24));
}

}  // namespace
}  // namespace kestrel::ui
