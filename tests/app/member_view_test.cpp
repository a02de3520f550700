/*
 * Checks visible_members, the people list for the current channel. In a server channel it gathers
 * the authors of the stored messages, and in a direct message it takes the recipients. It then
 * orders them by presence group and, within a group, by lowercased name. Each case sets App state
 * directly and compares the result as an id list through the ids fixture.
 */
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "fixtures.hpp"

namespace kestrel::app {
namespace {

using namespace testing;
using Ids = std::vector<std::string>;
using types::Presence;

TEST(VisibleMembers, ServerChannelAuthorsFromTheLastStoredMessage) {
  App app = app_with_server({channel("t", 0)});
  EXPECT_TRUE(app.visible_members().empty()) << "messages not loaded";

  app.messages_by_channel["t"] = {
      message("1", "t", user("u1", "ann", "Old Ann")),
      message("2", "t", user("u2", "bob")),
      message("3", "t", user("u1", "ann", "New Ann")),
  };
  // The known-users map is not consulted: the name comes from the last stored message.
  app.remember_user(user("u1", "ann", "Remembered"));
  const std::vector<types::User> members = app.visible_members();
  // u1 appears once although it wrote twice, and after u2, since "bob" sorts before the lowercased
  // "new ann".
  ASSERT_EQ(ids(members), (Ids{"u2", "u1"}));
  EXPECT_EQ(members[1].global_name, "New Ann");

  app.messages_by_channel["t"] = {};
  EXPECT_TRUE(app.visible_members().empty());
}

TEST(VisibleMembers, DirectMessageRecipients) {
  App app;
  app.dm_channels = {dm("d", "1", {user("u2", "zed"), user("u1", "amy")})};
  EXPECT_EQ(ids(app.visible_members()), (Ids{"u1", "u2"}));

  types::Channel no_recipients = dm("e", "1");
  // Recipients absent altogether, not merely empty, also give no members.
  no_recipients.recipients.reset();
  app.dm_channels = {no_recipients};
  EXPECT_TRUE(app.visible_members().empty());

  app.dm_channels.clear();
  EXPECT_TRUE(app.visible_members().empty()) << "no current channel";
}

TEST(VisibleMembers, GroupedByPresenceThenSortedByName) {
  struct Person {
    types::User user;
    std::optional<Presence> presence;
  };
  struct Case {
    const char* name;
    std::vector<Person> people;
    Ids expected;
  };
  // Groups run Online, Idle, Dnd, then Offline, and a user with no presences entry counts as
  // Offline. Names are compared lowercased, the display name before the user name. The sort is
  // stable, so equal names keep their recipient order.
  const Case cases[] = {
      {"presence groups come first",
       {{user("alice", "alice"), Presence::Idle}, {user("zed", "Zed"), Presence::Online},
        {user("dan", "dan"), Presence::Dnd}, {user("off", "aaron"), Presence::Offline}},
       {"zed", "alice", "dan", "off"}},
      {"no presence joins the offline group, sorted among them",
       {{user("c", "carl"), std::nullopt}, {user("b", "bea"), Presence::Offline},
        {user("a", "abe"), std::nullopt}},
       {"a", "b", "c"}},
      {"names sort lowercased, display name first",
       {{user("1", "bob"), Presence::Online}, {user("2", "zoe", "Anna"), Presence::Online},
        {user("3", "Carl"), Presence::Online}},
       {"2", "1", "3"}},
      {"equal names keep the order gathered",
       {{user("x", "sam"), Presence::Online}, {user("y", "Sam"), Presence::Online}},
       {"x", "y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    std::vector<types::User> recipients;
    for (const Person& p : c.people) {
      recipients.push_back(p.user);
      // Only people given a presence get a presences entry, so the rest stay unknown.
      if (p.presence) app.presences[p.user.id] = *p.presence;
    }
    app.dm_channels = {dm("d", "1", recipients)};
    EXPECT_EQ(ids(app.visible_members()), c.expected);
  }
}

}  // namespace
}  // namespace kestrel::app
