/*
 * Checks App's plain state: its starting values, that its popups live in separate fields, unread
 * counting, user records and message sorting.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/app.hpp"
#include "fixtures.hpp"

namespace kestrel::app {
namespace {

using namespace testing;
using Ids = std::vector<std::string>;

TEST(App, FreshStateIsTheSessionStartingPoint) {
  const App app;
  EXPECT_EQ(app.status, "connecting…");
  EXPECT_EQ(app.mode, Mode::Normal);
  EXPECT_EQ(app.focus, Pane::Servers);
  EXPECT_EQ(app.selected_guild, 0u);
  // Selection 0 is the direct-message list, whose id is the fixed text "__dms__".
  EXPECT_EQ(app.current_guild_id(), "__dms__");
  EXPECT_FALSE(app.me || app.identity || app.profile || app.finder || app.voice_modal ||
               app.options_modal || app.selected_message || app.mention || app.slash_popup);
  EXPECT_EQ(app.settings, (Settings{600, ImageMode::Halfblock, true, false, false}));
}

TEST(App, PopupsAreIndependent) {
  App app;
  app.options_modal = 2;
  app.profile.emplace().user_id = "u1";
  app.voice_modal.emplace().title = "Lounge";
  app.profile->note_input = "typing";
  app.voice_modal->self_mute = true;
  // Changing options_modal after filling the other popups must leave them untouched.
  app.options_modal = 3;
  EXPECT_EQ(app.profile->note_input, "typing");
  EXPECT_TRUE(app.voice_modal->self_mute);
  EXPECT_EQ(app.voice_modal->state, VoiceConnState{VoiceConnState::Connecting{}});
  app.profile.reset();
  EXPECT_EQ(app.options_modal, 3u);
  EXPECT_EQ(app.voice_modal->title, "Lounge");
}

TEST(App, UnreadCounts) {
  App app;
  app.bump_unread("c");
  app.bump_unread("c");
  app.bump_unread("d");
  EXPECT_EQ(app.unread.at("c"), 2u);
  app.mark_read("c");
  EXPECT_FALSE(app.unread.contains("c"));
  // Clearing a channel with no count is a no-op, not an error.
  app.mark_read("c");  // nothing to clear
  app.mark_read("never");
  EXPECT_EQ(app.unread.size(), 1u);

  // Starting from the largest count checks that one more bump does not wrap to 0.
  app.unread["e"] = std::numeric_limits<std::uint32_t>::max();
  app.bump_unread("e");
  EXPECT_EQ(app.unread.at("e"), std::numeric_limits<std::uint32_t>::max()) << "saturates";
}

TEST(App, RememberUserReplacesTheWholeRecord) {
  App app;
  app.remember_user(user("u1", "ann", "Ann"));
  // The second record has no global name, so keeping the old fields would show up below.
  app.remember_user(user("u1", "ann2"));
  EXPECT_EQ(app.users.size(), 1u);
  EXPECT_EQ(app.users.at("u1").username, "ann2");
  EXPECT_FALSE(app.users.at("u1").global_name) << "a newer record without a global name drops it";
}

TEST(App, MessagesSortedByTimestampText) {
  App app = app_with_server({channel("t", 0)});
  EXPECT_EQ(app.current_messages(), nullptr);
  EXPECT_TRUE(app.current_messages_sorted().empty());
  app.messages_by_channel["t"] = {
      message("late", "t", user("u", "u"), "2024-05-01T10:00:00+00:00"),
      message("same1", "t", user("u", "u"), "2024-05-01T09:00:00+00:00"),
      message("early", "t", user("u", "u"), "2024-04-30T23:59:59+00:00"),
      message("same2", "t", user("u", "u"), "2024-05-01T09:00:00+00:00"),
  };
  ASSERT_NE(app.current_messages(), nullptr);
  EXPECT_EQ(app.current_messages()->size(), 4u);
  // Messages are ordered by timestamp text with a stable sort. same1 and same2 share a timestamp
  // and keep their stored order, while early, on the previous day, sorts first.
  EXPECT_EQ(ids(app.current_messages_sorted()), (Ids{"early", "same1", "same2", "late"}));
}

}  // namespace
}  // namespace kestrel::app
