/*
 * Checks the events that fill App's lists through AppFixture: server and DM lists at start-up, a
 * server's channel list, a channel's latest and older message pages, and a forum's threads. Each
 * test first sets the loading markers or stored messages, then applies a result. It checks that
 * the marker is cleared on success and on failure, what the list holds, which failure is kept, and
 * what the status row says. The message tests pin down the merging rules. A latest page replaces
 * confirmed messages but keeps the local copies of unanswered sends. An older page adds only
 * unseen ids, in front.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/nav.hpp"
#include "app_fixture.hpp"

namespace kestrel::main {
namespace {

using namespace testing;
using types::Guild;
using types::Message;

// Server names in list order, for comparing the sorted result.
std::vector<std::string> names(const std::vector<Guild>& guilds) {
  std::vector<std::string> out;
  for (const Guild& g : guilds) out.push_back(g.name);
  return out;
}

// Names are compared lower-cased and ties keep the order received; the status counts the servers
// received.
TEST(ApplyLists, ServerListIsSortedStablyByLowerCasedName) {
  struct Case {
    const char* name;
    std::vector<std::string> received;
    std::vector<std::string> sorted;
  } cases[] = {
      {"capital first when received first", {"beta", "Alpha", "alpha"}, {"Alpha", "alpha", "beta"}},
      {"equal names keep their order", {"alpha", "Alpha", "beta"}, {"alpha", "Alpha", "beta"}},
      {"a prefix sorts first", {"abc", "ab", "B"}, {"ab", "abc", "B"}},
      {"full Unicode lower-casing", {"Zeta", "ΩMEGA", "ωmega2", "émile"}, {"Zeta", "émile", "ΩMEGA", "ωmega2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    f.app().loading_guilds = true;
    std::vector<Guild> received;
    // Ids are built from the names, so servers whose names tie still differ.
    for (const auto& n : c.received) received.push_back(guild("id-" + n, n));
    // A server list needs no follow-up.
    EXPECT_FALSE(f.apply(AppEvent::GuildsLoaded{received}));
    EXPECT_EQ(names(f.app().guilds), c.sorted);
    EXPECT_FALSE(f.app().loading_guilds);
    EXPECT_EQ(f.app().status, std::to_string(c.received.size()) + " servers");
  }
}

TEST(ApplyLists, StartUpListFailuresClearTheirSpinner) {
  AppFixture f;
  f.app().loading_guilds = f.app().loading_dms = true;
  // Each list's failure clears only its own spinner and prefixes the error with the list's name.
  f.apply(AppEvent::GuildsLoaded{Error("parse guilds")});
  EXPECT_FALSE(f.app().loading_guilds);
  EXPECT_TRUE(f.app().loading_dms);
  EXPECT_EQ(f.app().status, "guilds: parse guilds");
  f.apply(AppEvent::DmsLoaded{Error("HTTP status server error (502 Bad Gateway) for url (x)")});
  EXPECT_FALSE(f.app().loading_dms);
  EXPECT_EQ(f.app().status, "dms: HTTP status server error (502 Bad Gateway) for url (x)");
}

TEST(ApplyLists, DirectMessagesKeepTheirOrderAndTheirPeopleAreRemembered) {
  AppFixture f;
  f.app().loading_dms = true;
  f.app().status = "3 servers";
  std::vector<types::Channel> dms{dm("d2", "5", {user("u1", "ann"), user("u2", "bob")}), dm("d1", "9"),
                                  dm("d3", std::nullopt)};
  // d1 arrives with no recipient list at all and is still accepted.
  dms[1].recipients.reset();
  f.apply(AppEvent::DmsLoaded{dms});
  EXPECT_EQ(ids(f.app().dm_channels), (std::vector<std::string>{"d2", "d1", "d3"}));
  EXPECT_TRUE(f.app().users.contains("u1"));
  EXPECT_TRUE(f.app().users.contains("u2"));
  EXPECT_FALSE(f.app().loading_dms);
  // A successful DM list writes no notice, so the earlier status stays.
  EXPECT_EQ(f.app().status, "3 servers");
}

// A failed list is not marked loaded, and its pane is told why until a load of it succeeds.
TEST(ApplyLists, ChannelListMarksLoadedOnlyOnSuccess) {
  AppFixture f;
  f.app().loading_guild_channels.insert("g1");
  f.apply(AppEvent::GuildChannels{"g1", Error("parse channels")});
  EXPECT_FALSE(f.app().loading_guild_channels.contains("g1"));
  EXPECT_FALSE(f.app().loaded_guilds.contains("g1"));
  EXPECT_EQ(f.app().status, "channels: parse channels");
  // Only the innermost cause is kept for the server, and a later failure overwrites the earlier
  // one.
  f.apply(AppEvent::GuildChannels{"g1", Error("500 Internal Server Error").context("HTTP status server error")});
  EXPECT_EQ(f.app().channel_list_failures["g1"], "500 Internal Server Error") << "the latest failure, its cause";

  f.app().loading_guild_channels.insert("g1");
  // Success marks the server loaded, stores its channels and drops its remembered failure.
  f.apply(AppEvent::GuildChannels{"g1", std::vector{channel("general", 0)}});
  EXPECT_FALSE(f.app().loading_guild_channels.contains("g1"));
  EXPECT_TRUE(f.app().loaded_guilds.contains("g1"));
  EXPECT_EQ(ids(f.app().channels_by_guild["g1"]), std::vector<std::string>{"general"});
  EXPECT_EQ(f.app().status, "channels loaded");
  EXPECT_FALSE(f.app().channel_list_failures.contains("g1"));
}

TEST(ApplyLists, LatestPageReplacesTheListOfAChannelThatIsNotShown) {
  AppFixture f;
  f.app() = app_with_server({channel("shown", 0), channel("other", 0)});
  // A live message, its unread mark, a loading marker and a scroll offset, all of which the page
  // must clear.
  f.app().messages_by_channel["other"] = {message("live", "other", user("u9", "zed"))};
  f.app().bump_unread("other");
  f.app().loading_messages.insert("other");
  f.app().message_scroll = 7;
  f.apply(AppEvent::Messages{"other", std::vector{message("1", "other", user("u1", "ann")),
                                                  message("2", "other", user("u2", "bob"))}});
  // The page's two messages replace the live one entirely.
  EXPECT_EQ(ids(f.app().messages_by_channel["other"]), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(f.app().loaded_channels.contains("other"));
  EXPECT_FALSE(f.app().loading_messages.contains("other"));
  EXPECT_FALSE(f.app().unread.contains("other"));
  EXPECT_TRUE(f.app().users.contains("u2"));
  EXPECT_EQ(f.app().message_scroll, 0);
  EXPECT_EQ(f.app().status, "messages loaded");

  f.app().loading_messages.insert("other");
  // A failed page leaves the two stored messages as they were.
  f.apply(AppEvent::Messages{"other", Error("parse messages")});
  EXPECT_FALSE(f.app().loading_messages.contains("other"));
  EXPECT_EQ(f.app().messages_by_channel["other"].size(), 2u);
  EXPECT_EQ(f.app().status, "messages: parse messages");
}

// A channel whose latest page failed keeps why, its innermost cause, until a page of it lands;
// another channel's page changes nothing of it.
TEST(ApplyLists, AFailedLoadIsKeptUntilALoadOfThatChannelSucceeds) {
  AppFixture f;
  f.apply(AppEvent::Messages{"c1", Error("500 Internal Server Error").context("HTTP status server error")});
  EXPECT_EQ(f.app().load_failures["c1"], "500 Internal Server Error");
  EXPECT_FALSE(f.app().messages_by_channel.contains("c1")) << "still never loaded";
  // A page for c2 leaves c1's failure alone.
  f.apply(AppEvent::Messages{"c2", std::vector{message("1", "c2", user("u1", "ann"))}});
  EXPECT_TRUE(f.app().load_failures.contains("c1"));
  f.apply(AppEvent::Messages{"c1", Error("connection refused")});
  EXPECT_EQ(f.app().load_failures["c1"], "connection refused") << "the latest failure says why";
  // Even an empty page counts as success and clears the failure.
  f.apply(AppEvent::Messages{"c1", std::vector<types::Message>{}});
  EXPECT_FALSE(f.app().load_failures.contains("c1"));
}

// A page asked for before (or while) the user sent cannot hold those sends: their local copies
// stay behind the page's messages, unless the page holds the message a send became.
TEST(ApplyLists, ALandingPageKeepsTheCopiesOfUnansweredSends) {
  const types::User me = user("me", "me_name"), ann = user("u1", "ann");
  Message failed = unsent_copy("n1", "c", me);
  failed.pending = false;
  failed.failed = true;
  Message echoed_in_page = message("7", "c", me);
  echoed_in_page.nonce = types::Nonce::string("n3");
  // Another user's message whose nonce equals copy n2's; it must not remove that copy.
  Message stranger_naming_our_nonce = message("8", "c", ann);
  stranger_naming_our_nonce.nonce = types::Nonce::string("n2");
  struct Case {
    const char* name;
    types::MessageList stored;
    std::vector<Message> page;
    std::vector<std::string> ids_after;
    std::string status;
  } cases[] = {
      {"a failed copy stays, and so does its notice", {message("1", "c", ann), failed}, {message("5", "c", ann)},
       {"5", "n1"}, "send: HTTP status client error (403 Forbidden)"},
      {"copies keep their order", {unsent_copy("n2", "c", me), failed, unsent_copy("n3", "c", me)},
       {message("5", "c", ann), stranger_naming_our_nonce}, {"5", "8", "n2", "n1", "n3"},
       "send: HTTP status client error (403 Forbidden)"},
      {"a copy whose message is in the page goes", {unsent_copy("n3", "c", me), unsent_copy("n2", "c", me)},
       {echoed_in_page}, {"7", "n2"}, "messages loaded"},
      {"confirmed and edited messages are replaced as ever",
       {message("1", "c", ann), [&] { Message m = message("2", "c", me); m.failed = true; return m; }()},
       {message("5", "c", ann)}, {"5"}, "messages loaded"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    f.app().messages_by_channel["c"] = c.stored;
    // A send notice shown before the page stays while a failed copy survives the page; otherwise
    // the page's "messages loaded" replaces it.
    f.app().status = "send: HTTP status client error (403 Forbidden)";
    f.apply(AppEvent::Messages{"c", c.page});
    // The page's messages come first, then the surviving copies in their stored order.
    EXPECT_EQ(ids(f.app().messages_by_channel["c"]), c.ids_after);
    EXPECT_EQ(f.app().status, c.status);
  }
}

// Once the service says there is nothing older, moving onto the oldest message asks no more,
// until the channel's latest page is loaded again.
TEST(ApplyLists, AnEmptyOlderPageEndsTheAskingUntilTheChannelReloads) {
  AppFixture f;
  f.app() = app_with_server({channel("c", 0)});
  f.app().messages_by_channel["c"] = {message("5", "c", user("u1", "ann")), message("6", "c", user("u1", "ann"))};
  f.app().focus = app::Pane::Messages;
  f.app().selected_message = "5";
  // Up in the messages pane; on the oldest message it asks for an older page.
  const auto key_up = [&] { return input::nav(f.app(), -1); };
  ASSERT_TRUE(std::holds_alternative<app::Action::LoadOlder>(key_up().kind));
  // After an empty older page, pressing up on the oldest message returns Noop, however many times
  // it is pressed.
  f.apply(AppEvent::OlderMessages{"c", std::vector<Message>{}});
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::holds_alternative<app::Action::Noop>(key_up().kind));
  // A new latest page of c makes asking worthwhile again.
  f.apply(AppEvent::Messages{"c", std::vector{message("5", "c", user("u1", "ann"))}});
  EXPECT_TRUE(std::holds_alternative<app::Action::LoadOlder>(key_up().kind)) << "reloaded: worth asking again";
}

TEST(ApplyLists, OlderPages) {
  const types::User ann = user("u1", "ann");
  struct Case {
    const char* name;
    Result<std::vector<Message>> page;
    bool stored;
    std::vector<std::string> ids_after;
    std::string status;
  } cases[] = {
      {"failure", Error("parse messages"), true, {"5", "6"}, "older: parse messages"},
      {"empty page", std::vector<Message>{}, true, {"5", "6"}, "no older messages"},
      {"all stored already", std::vector{message("5", "c", ann), message("6", "c", ann)}, true, {"5", "6"},
       "loaded 0 older"},
      {"new ones go in front in reply order",
       std::vector{message("3", "c", ann), message("5", "c", ann), message("4", "c", ann)}, true,
       {"3", "4", "5", "6"}, "loaded 2 older"},
      {"channel without a list", std::vector{message("3", "c", ann)}, false, {}, "before"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    if (c.stored) f.app().messages_by_channel["c"] = {message("5", "c", ann), message("6", "c", ann)};
    // The selection is an id and must stay 6 in every case.
    f.app().selected_message = "6";
    f.app().loading_older.insert("c");
    f.app().status = "before";
    // The marker is cleared on every outcome. Ids already stored are skipped, the new ones are
    // sorted in front, and a channel with no list gets none and no notice.
    f.apply(AppEvent::OlderMessages{"c", c.page});
    EXPECT_FALSE(f.app().loading_older.contains("c"));
    EXPECT_EQ(ids(f.app().messages_by_channel["c"]), c.ids_after);
    EXPECT_EQ(f.app().selected_message, "6") << "the selection is the message, wherever the page puts it";
    EXPECT_EQ(f.app().status, c.status);
  }
}

TEST(ApplyLists, ForumThreadsOnlyForTheOpenForum) {
  AppFixture f;
  // With no forum modal open, threads are ignored and no modal is created.
  f.apply(AppEvent::ForumThreads{"f1", std::vector{channel("t1", 11)}});
  EXPECT_FALSE(f.app().forum_modal);

  f.app().forum_modal.emplace().channel_id = "f1";
  f.app().forum_modal->loading = true;
  // Threads for another forum leave the open one still loading.
  f.apply(AppEvent::ForumThreads{"f2", std::vector{channel("t1", 11)}});
  EXPECT_TRUE(f.app().forum_modal->loading);

  // A failure for the open forum ends its loading and keeps the error text for the modal.
  f.apply(AppEvent::ForumThreads{"f1", Error("parse threads")});
  EXPECT_FALSE(f.app().forum_modal->loading);
  EXPECT_EQ(f.app().forum_modal->error, "parse threads");
  f.apply(AppEvent::ForumThreads{"f1", std::vector{channel("t1", 11)}});
  EXPECT_EQ(ids(f.app().forum_modal->threads), std::vector<std::string>{"t1"});
  EXPECT_EQ(f.app().forum_modal->error, "parse threads");
}

}  // namespace
}  // namespace kestrel::main
