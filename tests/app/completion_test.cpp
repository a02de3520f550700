#include <gtest/gtest.h>

#include "app/app.hpp"
#include "fixtures.hpp"

namespace kestrel::app {
namespace {

using namespace testing;
using Names = std::vector<std::string>;

Names slash_names(const App& app) {
  Names out;
  if (app.slash_popup) {
    for (const SlashCommand& entry : app.slash_popup->items) out.emplace_back(entry.name);
  }
  return out;
}

TEST(SlashPopup, FiltersTheTableByTheTypedCommand) {
  struct Case {
    const char* composer;
    Names expected;  // empty: the popup is closed
  };
  const Case cases[] = {
      {"/", {"clear", "shrug", "me", "tableflip", "unflip", "pgp-init", "pgp-stop", "pgp-share"}},
      {"/jo", {"join"}},
      {"/GR", {"group"}},
      {"//pgp", {"pgp-init", "pgp-stop", "pgp-share"}},
      {"/in", {"pgp-init", "join", "invite"}},
      {"/xyz", {}},
      {"  /me", {"me"}},
      {"\u3000/me", {"me"}},  // ideographic space is white space too
      {"/shrug ", {}},
      {"/shrug\u00a0", {}},  // so is a no-break space
      {"me", {}},
      {"", {}},
      {"   ", {}},
      {"/he", {"help"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.composer);
    App app;
    app.composer = c.composer;
    app.update_slash();
    EXPECT_EQ(slash_names(app), c.expected);
    EXPECT_EQ(app.slash_popup.has_value(), !c.expected.empty());
  }
}

TEST(SlashPopup, SelectionStartsAtZeroThenClamps) {
  App app;
  app.composer = "/";
  app.update_slash();
  app.slash_popup->selected = 6;
  app.composer = "/pgp";  // "pgp-init", "pgp-stop", "pgp-share"
  app.update_slash();
  EXPECT_EQ(app.slash_popup->selected, 2u);
  app.composer = "/x";
  app.update_slash();
  EXPECT_FALSE(app.slash_popup);
  app.composer = "/pgp";
  app.update_slash();
  EXPECT_EQ(app.slash_popup->selected, 0u) << "a popup opened afresh starts at the top";
  EXPECT_EQ(app.slash_popup->items[0].description,
            "start E2EE here — share pubkey + enable encryption");
}

App app_with_users(const std::vector<types::User>& users) {
  App app;
  for (const types::User& u : users) app.remember_user(u);
  return app;
}

TEST(MentionPopup, OpensOnlyAtAWordBoundary) {
  struct Case {
    const char* composer;
    std::optional<std::string> query;  // none: the popup is closed
    std::size_t at = 0;
  };
  const Case cases[] = {
      {"hi @al", "al", 3},
      {"@al", "al", 0},
      {"x@al", std::nullopt},
      {"(@al", "al", 1},
      {"[@al", "al", 1},
      {"a,@al", "al", 2},
      {"line\n@al", "al", 5},
      {"@al!", std::nullopt},   // the mark ends the walk
      {"@é", std::nullopt},     // so does a non-ASCII letter
      {"al", std::nullopt},     // no at sign at all
      {"@a.b-c_d9", "a.b-c_d9", 0},
      {"@@al", std::nullopt},   // an at sign before the at sign is no boundary
      {"@", "", 0},
      {"hi @Al", "Al", 3},      // kept as typed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.composer);
    App app = app_with_users({user("1", "alfred")});
    app.composer = c.composer;
    app.update_mention();
    ASSERT_EQ(app.mention.has_value(), c.query.has_value());
    if (!c.query) continue;
    EXPECT_EQ(app.mention->query, *c.query);
    EXPECT_EQ(app.mention->at, c.at);
  }
}

TEST(MentionPopup, CandidatesPrefixFirstThenByNameThenId) {
  struct Case {
    const char* name;
    std::vector<types::User> users;
    std::string query;
    std::vector<std::string> expected_ids;
  };
  const Case cases[] = {
      {"prefix before substring", {user("s", "sal"), user("a", "alfred")}, "al", {"a", "s"}},
      {"both inside, by name", {user("t", "salt"), user("s", "sal")}, "al", {"s", "t"}},
      {"user name matches, sorted under the display name",
       {user("z", "alice", "Zed"), user("b", "albert")}, "ali", {"z"}},
      {"prefix by user name sorts by display name",
       {user("z", "alice", "Zed"), user("b", "albert", "Bert")}, "al", {"b", "z"}},
      {"query compared lowercased", {user("a", "Alfred")}, "AL", {"a"}},
      {"equal names break ties by id", {user("2", "sam"), user("10", "Sam"), user("1", "sam")},
       "sa", {"1", "10", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app = app_with_users(c.users);
    app.composer = "@" + c.query;
    app.update_mention();
    ASSERT_TRUE(app.mention);
    EXPECT_EQ(ids(app.mention->users), c.expected_ids);
  }
}

TEST(MentionPopup, LimitsEmptyQueriesAndSelection) {
  App app;
  app.composer = "@";
  app.update_mention();
  EXPECT_FALSE(app.mention) << "an empty query with nobody known closes the popup";

  for (char c = 'a'; c <= 'l'; ++c) app.remember_user(user(std::string(1, c), std::string(1, c) + "x"));
  app.update_mention();
  ASSERT_TRUE(app.mention);
  EXPECT_EQ(ids(app.mention->users), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));

  app.mention->selected = 7;
  app.composer = "@b";
  app.update_mention();
  EXPECT_EQ(ids(app.mention->users), (std::vector<std::string>{"b"}));
  EXPECT_EQ(app.mention->selected, 0u);

  app.composer = "@nobody";
  app.update_mention();
  ASSERT_TRUE(app.mention) << "a query that matches nobody leaves the popup open";
  EXPECT_TRUE(app.mention->users.empty());
  EXPECT_EQ(app.mention->selected, 0u);

  app.composer = "@nobody ";
  app.update_mention();
  EXPECT_FALSE(app.mention);
}

// A key's cost must not grow with the composer, so neither popup reads more of it than a
// command or a name can fill: past that, each stays closed.
TEST(Completion, APopupLooksOnlyAsFarBackAsACommandOrANameReaches) {
  const std::string long_name(100, 'a');
  // No name the service allows is this long; the third only shows where the walk stops.
  App app = app_with_users({user("1", long_name), user("2", "alice"), user("3", std::string(150, 'a'))});
  struct Case {
    std::string composer;
    Names slash;                         // empty: closed
    std::optional<std::string> mention;  // the first candidate's id; none: closed
  };
  const Case cases[] = {
      {std::string(250, ' ') + "/me", {"me"}, std::nullopt},
      {std::string(300, ' ') + "/me", {}, std::nullopt},
      {std::string(300, '/') + "me", {}, std::nullopt},
      {"@" + long_name, {}, "1"},
      {"@" + long_name + "a", {}, std::nullopt},
      {"x (@" + long_name, {}, "1"},
      {std::string(5000, 'x') + " @ali", {}, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.composer.substr(0, 8) + "… of " + std::to_string(c.composer.size()) + " bytes");
    app.composer = c.composer;
    app.update_slash();
    app.update_mention();
    EXPECT_EQ(slash_names(app), c.slash);
    EXPECT_EQ(app.mention && !app.mention->users.empty() ? std::optional(app.mention->users[0].id) : std::nullopt,
              c.mention);
  }
}

TEST(UserPicker, ScoresDisplayNameThenUserName) {
  App app = app_with_users({user("1", "bob"), user("2", "bo_9", "Xavier"), user("3", "carol"),
                            user("4", "robert", "Bo")});
  EXPECT_TRUE(app.picker_results().empty()) << "closed";

  app.user_picker = UserPicker{};
  app.user_picker->query = "bo";
  // bob and Bo: 6 + 3 - 0 = 9, tied and ordered by id; Xavier, on the user name bo_9: 9 - 1.
  EXPECT_EQ(ids(app.picker_results()), (std::vector<std::string>{"1", "4", "2"}));

  app.user_picker->query = "";
  EXPECT_EQ(ids(app.picker_results()), (std::vector<std::string>{"1", "2", "3", "4"}));

  app.user_picker->query = "zz";
  EXPECT_TRUE(app.picker_results().empty());
}

TEST(UserPicker, DisplayNameScoreWinsEvenWhenLower) {
  App app = app_with_users({user("5", "ox", "the big ox party"), user("6", "ox_fan")});
  app.user_picker = UserPicker{};
  app.user_picker->query = "ox";
  // "the big ox party": 6 + 3 - 4 = 5 although its user name would score 9; ox_fan: 9 - 1.
  EXPECT_EQ(ids(app.picker_results()), (std::vector<std::string>{"6", "5"}));
}

// A group is made with others: the own user is never a candidate, whatever the query matches.
TEST(UserPicker, NeverOffersTheOwnUser) {
  const struct {
    const char* query;
    std::vector<std::string> ids;
  } cases[] = {{"", {"1", "3"}}, {"me", {"3"}}, {"myself", {}}, {"bo", {"1"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    App app = app_with_users({user("1", "bob"), user("2", "me", "Me Myself"), user("3", "mel")});
    app.me = user("2", "me", "Me Myself");
    app.user_picker = UserPicker{};
    app.user_picker->query = c.query;
    EXPECT_EQ(ids(app.picker_results()), c.ids);
  }
}

// Inviting someone who is already in the group is refused by the service: the picker for a group
// offers only the others; creating a new group offers everyone.
TEST(UserPicker, InvitingToAGroupOffersOnlyThoseNotInIt) {
  const struct {
    const char* name;
    std::optional<std::string> target;
    std::vector<std::string> ids;
  } cases[] = {
      {"a new group", std::nullopt, {"1", "2", "3"}},
      {"the group of bob and carol", "g", {"3"}},
      {"a group not on the list", "elsewhere", {"1", "2", "3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    App app = app_with_users({user("1", "bob"), user("2", "carol"), user("3", "dan")});
    types::Channel group = dm("g", std::nullopt, {user("1", "bob"), user("2", "carol")});
    group.type = 3;
    app.dm_channels.push_back(group);
    app.user_picker = UserPicker{};
    app.user_picker->target_group = c.target;
    EXPECT_EQ(ids(app.picker_results()), c.ids);
  }
}

}  // namespace
}  // namespace kestrel::app
