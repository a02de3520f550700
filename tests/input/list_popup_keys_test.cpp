/*
 * Tests the keys of two list popups. The forum popup moves through a forum's threads and opens
 * one. The user picker toggles users with Space and submits them either as a new group or as
 * recipients added to an existing group. Each helper builds a sample app with the popup already
 * open. Several tests press keys in sequence, so later checks rely on the selection, picks and
 * busy flag left by earlier presses.
 */
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "input/forum_modal.hpp"
#include "input/user_picker.hpp"
#include "support.hpp"

namespace kestrel::input {
namespace {

using namespace testing;
using term::KeyCode;

// Row 0 is the direct message list and row 1 is server g1. The popup holds threads th1 and th2,
// both in g1, with neither listed in g1's channels.
app::App forum_app(std::size_t guild_row) {
  app::App app = sample_app();
  app.selected_guild = guild_row;
  types::Channel a = channel("th1", 11), b = channel("th2", 11);
  a.guild_id = b.guild_id = "g1";
  app.forum_modal = app::ForumModal{"f1", "f1", {a, b}, std::nullopt, 0, false};
  return app;
}

// Counts how often a channel id appears in g1's list, to prove that a thread is listed at most
// once.
std::size_t count_of(const app::App& app, const std::string& id) {
  const auto& list = app.channels_by_guild.at("g1");
  return static_cast<std::size_t>(std::count_if(list.begin(), list.end(), [&](const auto& c) { return c.id == id; }));
}

TEST(ForumKeys, MovesWithinTheThreads) {
  app::App app = forum_app(1);
  // The highlight stops at both ends: k at the top stays on 0, and Down on the last thread stays
  // on 1.
  for (const auto& [k, want] : std::vector<std::pair<term::KeyEvent, std::size_t>>{
           {char_key(U'k'), 0}, {char_key(U'j'), 1}, {named_key(KeyCode::Down), 1}, {named_key(KeyCode::Up), 0}}) {
    handle_forum_modal(app, k);
    EXPECT_EQ(app.forum_modal->selected, want);
  }
  handle_forum_modal(app, named_key(KeyCode::Esc));
  EXPECT_FALSE(app.forum_modal);
}

TEST(ForumKeys, EnterOpensTheThreadInItsServerOnce) {
  app::App app = forum_app(1);
  // Lists th2 in advance, so opening it must not add a second entry.
  app.channels_by_guild["g1"].push_back(app.forum_modal->threads[1]);  // th2 already listed
  handle_forum_modal(app, char_key(U'j'));
  // Enter on th2 returns LoadMessages(th2), closes the popup, moves focus to the messages pane and
  // makes th2 the current channel.
  const app::Action action = handle_forum_modal(app, named_key(KeyCode::Enter));
  ASSERT_TRUE(action.is<app::Action::LoadMessages>());
  EXPECT_EQ(std::get<app::Action::LoadMessages>(action.kind).channel_id, "th2");
  EXPECT_FALSE(app.forum_modal);
  EXPECT_EQ(count_of(app, "th2"), 1u);
  EXPECT_EQ(app.focus, app::Pane::Messages);
  ASSERT_NE(app.current_channel(), nullptr);
  EXPECT_EQ(app.current_channel()->id, "th2");

  // Starts again from a list without th1. Enter on it is expected to add th1 to g1 exactly once.
  app = forum_app(1);
  handle_forum_modal(app, named_key(KeyCode::Enter));
  EXPECT_EQ(count_of(app, "th1"), 1u) << "a new thread joins the list";
}

TEST(ForumKeys, OnTheDirectMessageListNothingIsAdded) {
  // With the direct message row selected, Enter still loads the thread but leaves every server's
  // channel list unchanged.
  app::App app = forum_app(0);
  const auto before = app.channels_by_guild;
  EXPECT_TRUE(handle_forum_modal(app, named_key(KeyCode::Enter)).is<app::Action::LoadMessages>());
  EXPECT_EQ(app.channels_by_guild, before);
}

TEST(ForumKeys, EnterWithoutAThreadKeepsThePopup) {
  app::App app = forum_app(1);
  // No thread is shown yet and the popup is loading, so Enter has nothing to open and must keep
  // the popup.
  app.forum_modal->threads.clear();
  app.forum_modal->loading = true;
  EXPECT_TRUE(handle_forum_modal(app, named_key(KeyCode::Enter)).is<app::Action::Noop>());
  EXPECT_TRUE(app.forum_modal);
}

// With bob, two to pick from: the own user is none. A group to add to has neither in it yet, as
// those in it are not offered.
app::App picker_app(std::optional<std::string> target) {
  app::App app = sample_app();
  app.remember_user(user("u3", "cy"));
  for (types::Channel& group : app.dm_channels) {
    // Only the target group is changed, so the users offered for it stay the same as for a new
    // group.
    if (target && group.id == *target) group.recipients.emplace();
  }
  app.user_picker = app::UserPicker{};
  app.user_picker->target_group = std::move(target);
  return app;
}

// Returns the id of the result under the highlight. at() throws if the selection is past the end
// of the results.
std::string highlighted(const app::App& app) { return app.picker_results().at(app.user_picker->selected)->id; }

TEST(UserPickerKeys, SpaceTogglesAndPicksSurviveTheQuery) {
  app::App app = picker_app(std::nullopt);
  const std::string first = highlighted(app);
  handle_user_picker(app, char_key(U' '));
  EXPECT_TRUE(app.user_picker->picked.contains(first));
  handle_user_picker(app, char_key(U' '));
  EXPECT_FALSE(app.user_picker->picked.contains(first)) << "twice unpicks";
  handle_user_picker(app, char_key(U' '));
  // Typing z changes the query, but the earlier pick of first must survive it.
  handle_user_picker(app, char_key(U'z'));
  EXPECT_TRUE(app.user_picker->picked.contains(first)) << "a pick outlives a change of query";
}

TEST(UserPickerKeys, NavigationAndTyping) {
  app::App app = picker_app(std::nullopt);
  const std::size_t n = app.picker_results().size();
  ASSERT_GE(n, 2u);
  handle_user_picker(app, ctrl(U'p'));
  EXPECT_EQ(app.user_picker->selected, 0u);
  // Pressing Ctrl-n n+2 times still leaves the highlight on the last result, n-1.
  for (std::size_t i = 0; i < n + 2; ++i) handle_user_picker(app, ctrl(U'n'));
  EXPECT_EQ(app.user_picker->selected, n - 1) << "stops at the last result";
  handle_user_picker(app, named_key(KeyCode::Up));
  EXPECT_EQ(app.user_picker->selected, n - 2);
  app.user_picker->form.error = "select at least one user with Space";
  // A plain n types into the query, puts the highlight back on 0 and clears the error.
  handle_user_picker(app, char_key(U'n'));
  EXPECT_EQ(app.user_picker->query, "n") << "plain n and p type";
  EXPECT_EQ(app.user_picker->selected, 0u) << "typing resets the highlight";
  EXPECT_FALSE(app.user_picker->form.error);
  handle_user_picker(app, ctrl(U'x'));
  EXPECT_EQ(app.user_picker->query, "n") << "other Ctrl characters do nothing";
  app.user_picker->selected = 1;
  handle_user_picker(app, named_key(KeyCode::Backspace));
  EXPECT_EQ(app.user_picker->query, "");
  EXPECT_EQ(app.user_picker->selected, 0u);
}

TEST(UserPickerKeys, EnterCreatesOrAdds) {
  app::App app = picker_app(std::nullopt);
  // Enter with nothing picked sets the error, sends nothing and does not mark the form busy.
  EXPECT_TRUE(handle_user_picker(app, named_key(KeyCode::Enter)).is<app::Action::Noop>());
  EXPECT_EQ(app.user_picker->form.error, "select at least one user with Space");
  EXPECT_FALSE(app.user_picker->form.busy);

  handle_user_picker(app, char_key(U' '));
  const app::Action create = handle_user_picker(app, named_key(KeyCode::Enter));
  ASSERT_TRUE(create.is<app::Action::CreateGroupDm>());
  EXPECT_EQ(std::get<app::Action::CreateGroupDm>(create.kind).user_ids.size(), 1u);
  EXPECT_TRUE(app.user_picker->form.busy);
  EXPECT_FALSE(app.user_picker->form.error);
  // While the form is busy, Space returns Noop and the single pick stays.
  EXPECT_TRUE(handle_user_picker(app, char_key(U' ')).is<app::Action::Noop>());
  EXPECT_EQ(app.user_picker->picked.size(), 1u) << "keys wait while submitting";
  handle_user_picker(app, named_key(KeyCode::Esc));
  EXPECT_FALSE(app.user_picker);

  // With a target group, the same Space and Enter produce AddRecipients for grp instead of
  // CreateGroupDm.
  app = picker_app("grp");
  handle_user_picker(app, char_key(U' '));
  const app::Action add = handle_user_picker(app, named_key(KeyCode::Enter));
  ASSERT_TRUE(add.is<app::Action::AddRecipients>());
  EXPECT_EQ(std::get<app::Action::AddRecipients>(add.kind).channel_id, "grp");
}

// The ids go out in the order they were picked; one picked again after being dropped goes last.
TEST(UserPickerKeys, RecipientsGoInTheOrderPicked) {
  const struct {
    const char* name;
    std::vector<std::string> toggles;  // Space on each in turn
    std::vector<std::string> sent;
  } cases[] = {
      {"from the bottom up", {"u8", "u7", "u6", "u5", "u4", "u3"}, {"u8", "u7", "u6", "u5", "u4", "u3"}},
      {"mixed", {"u5", "u3", "u8", "u4", "u6"}, {"u5", "u3", "u8", "u4", "u6"}},
      {"dropped and picked again", {"u3", "u4", "u3", "u5", "u3"}, {"u4", "u5", "u3"}},
  };
  for (const auto& c : cases) {
    // Each order is checked twice, once creating a new group and once adding to grp, and both must
    // send the same ids.
    for (const std::optional<std::string>& target : {std::optional<std::string>(), std::optional<std::string>("grp")}) {
      SCOPED_TRACE(::testing::Message() << c.name << (target ? ", adding" : ", new group"));
      app::App app = picker_app(target);
      // Remembers u3 to u8 so every id in the cases can be found among the results.
      for (int i = 3; i <= 8; ++i) app.remember_user(user("u" + std::to_string(i), "user" + std::to_string(i)));
      for (const std::string& id : c.toggles) {
        const auto results = app.picker_results();
        // Finds the row by id, so the case does not depend on how the results are sorted.
        const auto at = std::find_if(results.begin(), results.end(), [&](const types::User* u) { return u->id == id; });
        ASSERT_NE(at, results.end()) << id;
        app.user_picker->selected = static_cast<std::size_t>(at - results.begin());
        handle_user_picker(app, char_key(U' '));
      }
      const app::Action sent = handle_user_picker(app, named_key(KeyCode::Enter));
      const std::vector<std::string> ids = target ? std::get<app::Action::AddRecipients>(sent.kind).user_ids
                                                  : std::get<app::Action::CreateGroupDm>(sent.kind).user_ids;
      // For "dropped and picked again", u3 is picked, dropped and picked once more, so it goes
      // after u4 and u5.
      EXPECT_EQ(ids, c.sent);
    }
  }
}

}  // namespace
}  // namespace kestrel::input
