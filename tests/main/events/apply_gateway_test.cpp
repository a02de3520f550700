/*
 * Drives Gateway events, and a few AppEvents, through SessionFixture and checks the App state they
 * leave behind. The checks cover the messages a channel holds, unread counts, nonce matching of
 * the user's own sends, the selected message, the 500-message cap, the DM list's rows, voice
 * participants, incoming-call notices and the connection's down mark. Most tests start from
 * showing_channel, where channel "shown" is open. There, a message's channel decides whether it
 * counts as unread. Events in a test are applied in sequence to one fixture, so each check sees
 * the effect of every earlier event.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <chrono>

#include <fmt/format.h>

#include "main/dispatch/auto_delete.hpp"
#include "main/loop/pass_rules.hpp"
#include "main/shared/session_fixture.hpp"
#include "support/numbered.hpp"

namespace kestrel::main {
namespace {

using namespace testing;
using gateway::GatewayEvent;

// A user other than the own user, the author of most messages below.
const types::User ann = user("u1", "ann");

// Server "g1" shown with channel "shown" selected; "other" is in the list too.
SessionFixture showing_channel() {
  SessionFixture f;
  // Replaces the fixture's App with one server holding both channels; selecting index 0 makes
  // "shown" the current channel.
  f.app() = app_with_server({channel("shown", 0, 0), channel("other", 0, 1)});
  f.app().selected_channel = 0;
  return f;
}

TEST(ApplyGateway, NewMessageCountsAsUnreadOnlyOutsideTheShownChannel) {
  SessionFixture f = showing_channel();
  // One message lands in the shown channel and two elsewhere; only the two elsewhere count, so
  // "other" ends with an unread count of 2.
  f.gateway(GatewayEvent::MessageCreate{message("1", "shown", ann)});
  f.gateway(GatewayEvent::MessageCreate{message("2", "other", ann)});
  f.gateway(GatewayEvent::MessageCreate{message("3", "other", ann)});
  EXPECT_EQ(ids(f.app().messages_by_channel["shown"]), std::vector<std::string>{"1"});
  EXPECT_EQ(ids(f.app().messages_by_channel["other"]), (std::vector<std::string>{"2", "3"}));
  EXPECT_FALSE(f.app().unread.contains("shown"));
  EXPECT_EQ(f.app().unread["other"], 2u);
  // The author is remembered from the message itself.
  EXPECT_TRUE(f.app().users.contains("u1"));
  // A live message for a channel never opened does not count as its latest page.
  EXPECT_FALSE(f.app().loaded_channels.contains("other"));
  // The status stays at the value a fresh fixture starts with: message events write no notice.
  EXPECT_EQ(f.app().status, "connecting…");
}

TEST(ApplyGateway, RepeatedMessageLeavesOneCopyAndOneUnread) {
  SessionFixture f = showing_channel();
  // The same id arrives twice; the second copy is dropped, so the channel holds neither a
  // duplicate nor a second unread.
  for (int i = 0; i < 2; ++i) f.gateway(GatewayEvent::MessageCreate{message("2", "other", ann)});
  EXPECT_EQ(f.app().messages_by_channel["other"].size(), 1u);
  EXPECT_EQ(f.app().unread["other"], 1u);
}

TEST(ApplyGateway, EchoOfAPendingLocalCopyReplacesItWithoutUnread) {
  SessionFixture f = showing_channel();
  // A local copy under nonce n1, still pending, in a channel that is not shown.
  f.app().messages_by_channel["other"] = {unsent_copy("n1", "other", user("me", "me_name"))};
  types::Message echo = message("100", "other", user("me", "me_name"));
  echo.nonce = types::Nonce::string("n1");
  // The server's echo carries nonce n1; it takes the copy's place under the real id 100, is no
  // longer pending, and adds no unread.
  f.gateway(GatewayEvent::MessageCreate{echo});
  EXPECT_EQ(ids(f.app().messages_by_channel["other"]), std::vector<std::string>{"100"});
  EXPECT_FALSE(f.app().messages_by_channel["other"][0].pending);
  EXPECT_FALSE(f.app().unread.contains("other"));
}

// A nonce is whatever the sender put there: only the echo of our own send, while its copy still
// waits, may take a stored message's place.
TEST(ApplyGateway, ANonceReplacesOnlyAnOwnCopyStillWaiting) {
  const types::User me = user("me", "me_name");
  // A copy whose send was marked failed; the last case expects an echo to replace it even so.
  types::Message failed = unsent_copy("n2", "other", me);
  failed.pending = false;
  failed.failed = true;
  struct Case {
    const char* name;
    types::Message stored;
    types::User author;  // of the new message, whose nonce is the stored id
    bool replaced;
  } cases[] = {
      {"a confirmed message named by a stranger", message("5", "other", me), ann, false},
      {"a confirmed message named by ourselves", message("5", "other", me), me, false},
      {"a pending copy named by a stranger", unsent_copy("n1", "other", me), ann, false},
      {"a pending copy echoed", unsent_copy("n1", "other", me), me, true},
      {"a failed copy echoed after all", failed, me, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionFixture f = showing_channel();
    f.app().messages_by_channel["other"] = {c.stored};
    types::Message incoming = message("100", "other", c.author);
    // The incoming nonce names the stored id in every case, so only the author and whether the
    // stored message is unsent decide the match.
    incoming.nonce = types::Nonce::string(c.stored.id);
    f.gateway(GatewayEvent::MessageCreate{incoming});
    const auto& list = f.app().messages_by_channel["other"];
    if (c.replaced) {
      EXPECT_EQ(ids(list), std::vector<std::string>{"100"});
    } else {
      // Both kept, oldest first: a copy still waiting is the newest of all.
      const bool waits = c.stored.is_unsent();
      EXPECT_EQ(ids(list), waits ? (std::vector<std::string>{"100", c.stored.id})
                                 : (std::vector<std::string>{c.stored.id, "100"}));
      // The kept message must be the stored record unchanged, not merely an entry with the same
      // id.
      EXPECT_EQ(list[waits ? 1 : 0], c.stored);
    }
  }
}

// The selection is the message, not its row: messages going above it leave it where it is,
// and it ends only when the selected message itself goes.
TEST(ApplyGateway, TheSelectionFollowsItsMessage) {
  SessionFixture f = showing_channel();
  types::MessageList list;
  // 500 messages, ids 1000 to 1499, one second apart, fill the channel to its cap.
  for (int i = 0; i < 500; ++i)
    list.push_back(message(std::to_string(1000 + i), "shown", ann, fmt::format("2024-01-01T00:{:02}:{:02}+00:00", i / 60, i % 60)));
  f.app().messages_by_channel["shown"] = list;
  f.app().focus = app::Pane::Messages;
  // The selection is held as an id; 1300 starts at row 300.
  f.app().selected_message = "1300";
  const auto selected = [&] {
    const types::Message* m = f.app().selected_message_record();
    return m ? m->id : std::string("none");
  };

  f.gateway(GatewayEvent::MessageDelete{"shown", "1100"});  // someone deletes a message above
  EXPECT_EQ(selected(), "1300");
  f.gateway(GatewayEvent::MessageCreate{message("2000", "shown", ann, "2024-01-01T01:00:00+00:00")});
  // The second new message brings the list to 501, after 1100 was deleted, so the cap drops 1000.
  f.gateway(GatewayEvent::MessageCreate{message("2001", "shown", ann, "2024-01-01T01:00:01+00:00")});
  EXPECT_EQ(f.app().messages_by_channel["shown"].front().id, "1001") << "the cap took the oldest";
  EXPECT_EQ(selected(), "1300");
  f.app().settings.opsec_auto_delete = true;
  // With auto-delete switched on, an entry for 1200 is queued, and the sweep at the current time
  // removes it.
  f.app().opsec_queue.push_back({"shown", "1200", {}});
  take_due_auto_deletes(f.app(), std::chrono::system_clock::now());  // the sweep removes another
  EXPECT_EQ(selected(), "1300");
  // Row 297 is row 300 less the three messages gone above 1300: 1100, 1000 and 1200.
  EXPECT_EQ(f.app().selected_message_index(), 297u);

  f.gateway(GatewayEvent::MessageDelete{"shown", "1300"});
  EXPECT_EQ(selected(), "none");
  EXPECT_EQ(f.app().selected_message_index(), std::nullopt) << "no other message takes its place";
  // With the selected id gone, clamp_selections clears the stored id too.
  clamp_selections(f.app());
  EXPECT_EQ(f.app().selected_message, std::nullopt);
}

TEST(ApplyGateway, LiveMessagesKeepAChannelAtFiveHundred) {
  SessionFixture f = showing_channel();
  auto& list = f.app().messages_by_channel["other"];
  // 500 numbered ids, m0 to m499; the live message makes 501, and the front m1 shows that m0 was
  // dropped.
  for (int i = 0; i < 500; ++i) list.push_back(message(test::numbered("m", i), "other", ann));
  f.gateway(GatewayEvent::MessageCreate{message("new", "other", ann)});
  const auto& after = f.app().messages_by_channel["other"];
  ASSERT_EQ(after.size(), 500u);
  EXPECT_EQ(after.front().id, "m1");
  EXPECT_EQ(after.back().id, "new");

  // A longer list from requested pages is cut at the next live message.
  auto& paged = f.app().messages_by_channel["shown"];
  // 600 messages from requested pages plus one live message is 601; cutting to 500 drops the first
  // 101, leaving p101 in front.
  for (int i = 0; i < 600; ++i) paged.push_back(message(test::numbered("p", i), "shown", ann));
  f.gateway(GatewayEvent::MessageCreate{message("live", "shown", ann)});
  EXPECT_EQ(f.app().messages_by_channel["shown"].size(), 500u);
  EXPECT_EQ(f.app().messages_by_channel["shown"].front().id, "p101");

  // A latest page comes newest first: the one that leaves is the oldest by id, not its first.
  std::vector<types::Message> page;
  // The page holds ids 1499 down to 1000, newest first; the live 2000 then makes 501.
  for (int i = 499; i >= 0; --i) page.push_back(message(std::to_string(1000 + i), "page", ann));
  f.apply(AppEvent::Messages{"page", std::move(page), 500});
  f.gateway(GatewayEvent::MessageCreate{message("2000", "page", ann)});
  const auto& kept = f.app().messages_by_channel["page"];
  ASSERT_EQ(kept.size(), 500u);
  // The message dropped must be 1000, the lowest id, even though it sits last in the page's order.
  EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [](const types::Message& m) { return m.id == "1499"; }))
      << "the newest of the page stays";
  EXPECT_TRUE(std::none_of(kept.begin(), kept.end(), [](const types::Message& m) { return m.id == "1000"; }));
  EXPECT_EQ(kept.back().id, "2000");
}

TEST(ApplyGateway, MessageThatReordersTheDmListKeepsTheSelectedChannel) {
  SessionFixture f;
  // d2 is picked by id below, and its row is recorded before the new message arrives.
  f.app().dm_channels = {dm("d1", "300"), dm("d2", "200"), dm("d3", "100")};
  f.app().selected_guild = 0;
  f.app().reselect_channel("d2");
  ASSERT_EQ(f.app().current_channel()->id, "d2");
  const std::size_t row_before = f.app().selected_channel;
  // d3 receives the newest message, 400.
  f.gateway(GatewayEvent::MessageCreate{message("400", "d3", ann)});
  EXPECT_EQ(f.app().current_channel()->id, "d2");
  // The row of the selection moves, yet the current channel is still d2.
  EXPECT_NE(f.app().selected_channel, row_before);
  // Entry 2 of dm_channels is still d3, now with last_message_id 400: the stored vector keeps its
  // order while the shown row changes.
  EXPECT_EQ(f.app().dm_channels[2].last_message_id, "400");
  EXPECT_EQ(f.app().unread["d3"], 1u);
}

TEST(ApplyGateway, UpdatesAndDeletesTouchOnlyStoredMessages) {
  SessionFixture f;
  types::Message stored = message("5", "c", ann);
  stored.content = "old";
  stored.failed = true;
  f.app().messages_by_channel["c"] = {stored, message("6", "c", ann)};
  types::Message edited = stored;
  edited.content = "new";
  edited.failed = false;
  // The edit carries new content and failed=false; both replace the stored message 5's fields.
  f.gateway(GatewayEvent::MessageUpdate{edited});
  // An update for an id the channel does not hold adds no message, but its author is remembered.
  f.gateway(GatewayEvent::MessageUpdate{message("9", "c", user("u7", "gus"))});
  // An update for a channel with no stored list creates none.
  f.gateway(GatewayEvent::MessageUpdate{message("1", "elsewhere", ann)});
  EXPECT_EQ(ids(f.app().messages_by_channel["c"]), (std::vector<std::string>{"5", "6"}));
  EXPECT_EQ(f.app().messages_by_channel["c"][0].content, "new");
  EXPECT_FALSE(f.app().messages_by_channel["c"][0].failed);
  EXPECT_TRUE(f.app().users.contains("u7"));
  EXPECT_FALSE(f.app().messages_by_channel.contains("elsewhere"));
  // Updates never count as unread.
  EXPECT_TRUE(f.app().unread.empty());

  f.gateway(GatewayEvent::MessageDelete{"c", "5"});
  // A delete in an unknown channel creates no list for it.
  f.gateway(GatewayEvent::MessageDelete{"nowhere", "5"});
  EXPECT_EQ(ids(f.app().messages_by_channel["c"]), std::vector<std::string>{"6"});
  EXPECT_FALSE(f.app().messages_by_channel.contains("nowhere"));
}

TEST(ApplyGateway, VoiceStateMovesAUserBetweenChannels) {
  SessionFixture f;
  f.app().voice_participants["A"] = {{"u1"}, {"u2"}};
  // u1 moves from A to B, and its four voice flags are carried into its participant record in the
  // same order.
  f.gateway(GatewayEvent::VoiceState{"u1", "B", "g1", true, false, true, false});
  EXPECT_EQ(f.app().voice_participants["A"], (std::vector<app::VoiceParticipant>{{"u2"}}));
  EXPECT_EQ(f.app().voice_participants["B"],
            (std::vector<app::VoiceParticipant>{{"u1", true, false, true, false}}));

  // u2 leaves with no channel; A stays in the map as an empty list rather than being erased.
  f.gateway(GatewayEvent::VoiceState{"u2", std::nullopt, "g1"});
  EXPECT_TRUE(f.app().voice_participants.contains("A"));
  EXPECT_TRUE(f.app().voice_participants["A"].empty());
  EXPECT_EQ(f.app().voice_participants["B"].size(), 1u);
}

// The notice counts the ringing ids, the own user included, and CallUpdate rings the same way as
// CallCreate. No one ringing, or the DM call popup already open for d1, leaves the status at its
// starting value.
TEST(ApplyGateway, IncomingCallRingsOnlyWithTheCallPopupClosed) {
  struct Case {
    const char* name;
    bool popup_open;
    GatewayEvent::Kind event;
    std::string status;
  } cases[] = {
      {"two ringing", false, GatewayEvent::CallCreate{"d1", {"me", "u2"}},
       "📞 incoming call in DM (2 ringing) — /call to accept"},
      {"update rings the same", false, GatewayEvent::CallUpdate{"d9", {"u2"}},
       "📞 incoming call in DM (1 ringing) — /call to accept"},
      {"nobody ringing", false, GatewayEvent::CallCreate{"d1", {}}, "connecting…"},
      {"popup open", true, GatewayEvent::CallCreate{"d1", {"u2", "u3"}}, "connecting…"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionFixture f;
    if (c.popup_open) {
      // The popup is open for the same DM the call comes from.
      f.app().voice_modal.emplace().channel_id = "d1";
      f.app().voice_modal->dm_call = true;
    }
    f.gateway(std::move(c.event));
    EXPECT_EQ(f.app().status, c.status);
  }
}

TEST(ApplyGateway, ReadyUserPresenceAndFailure) {
  SessionFixture f;
  // Ready stores its session id in the session rather than in the App.
  f.gateway(GatewayEvent::Ready{"sess-1", "someone"});
  EXPECT_EQ(f.session.gateway_session_id, "sess-1");
  EXPECT_EQ(f.app().status, "gateway ready");
  f.gateway(GatewayEvent::User{user("u5", "eve")});
  EXPECT_TRUE(f.app().users.contains("u5"));
  f.gateway(GatewayEvent::Presence{"u5", types::Presence::Idle});
  EXPECT_EQ(f.app().presences["u5"], types::Presence::Idle);
  EXPECT_FALSE(f.app().gateway_down);
  // context wraps the error, but the notice shows only the innermost message, not "connect".
  f.gateway(GatewayEvent::Failed{Error("connection refused").context("connect")});
  EXPECT_EQ(f.app().status, "gateway: connection refused") << "its innermost cause";
  EXPECT_TRUE(f.app().gateway_down);
  // A failure sends no command through the session.
  EXPECT_TRUE(f.sent_commands().empty());
}

// The failure's notice is soon replaced; the mark of a connection that is down is not.
TEST(ApplyGateway, AFailedConnectionStaysMarkedDownAfterLaterNotices) {
  SessionFixture f;
  // A closed connection marks the Gateway down.
  f.gateway(GatewayEvent::Failed{Error("gateway closed: 4004 Authentication failed.")});
  f.apply(AppEvent::GuildsLoaded{std::vector<types::Guild>{{"g1", "one"}}});
  f.apply(AppEvent::MessageDeleted{Error("HTTP status client error (403 Forbidden)"), "c", "m"});
  // The later notices replace the failure's text in the status row while gateway_down stays set.
  EXPECT_NE(f.app().status.find("403"), std::string::npos) << "a later notice took the row";
  EXPECT_TRUE(f.app().gateway_down);
  // Only a new Ready clears the mark.
  f.gateway(GatewayEvent::Ready{"sess-2", "me"});
  EXPECT_FALSE(f.app().gateway_down) << "up again";
}

}  // namespace
}  // namespace kestrel::main
