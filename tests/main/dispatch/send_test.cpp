/*
 * Tests sending a message: a dispatched SendMessage shows a pending local copy at once, a started
 * task posts it with the copy's id as nonce, and the resulting MessageSent or SendUnconfirmed
 * events are checked directly or applied back to the app. Each test first dispatches, then calls
 * run() to drive the started tasks, then inspects transport.sent and the events. Send sets up the
 * account, two direct messages and one scripted reply. SealedSend adds peer keys and more
 * channels, all marked for sealing, so a send there is either encrypted for one peer or refused
 * before any request goes out.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <fmt/format.h>

#include "main/events/apply_steps.hpp"
#include "main/dispatch/dispatch_fixture.hpp"
#include "main/dispatch/sealing.hpp"
#include "pgp/absorb.hpp"
#include "pgp/armor.hpp"
#include "pgp/identity.hpp"
#include "platform/json/write.hpp"
#include "platform/time/rfc3339.hpp"
#include "rest/messages.hpp"

namespace kestrel::main {
namespace {

using A = app::Action;
using testing::DispatchTest;
using namespace app::testing;
using testing::own_message;

// The stored message the scripted 200 answers with; its id "900" is what
// ShowsAPendingLocalCopyAndPostsItsNonce expects back in the result.
const std::string stored_json =
    R"({"id": "900", "channel_id": "10", "author": {"id": "42", "username": "me"}, "content": "hi",
        "timestamp": "2024-01-01T00:00:00+00:00"})";

// Copies the identity's public key into the byte vector form that app.peer_keys holds.
std::vector<std::uint8_t> key_of(const pgp::Identity& identity) {
  return {identity.public_key().begin(), identity.public_key().end()};
}

// The account "42" with a direct message to ann ("7") and one to bob ("8"), ann's first in the
// list; channel "20" is a server channel.
class Send : public DispatchTest {
 protected:
  Send() {
    app.me = user("42", "me");
    app.dm_channels = {dm("10", "5", {user("7", "ann")}), dm("11", "4", {user("8", "bob")})};
    app.loaded_channels = {"10", "11"};
    app.focus = app::Pane::Messages;
    // Scroll 7 and selection "2" are set so tests can see a send reset them (scroll to 0,
    // selection cleared) and a refusal leave the scroll at 7.
    app.message_scroll = 7;
    app.selected_message = "2";
    // One 200 reply with stored_json, enough for the single POST most tests make; tests needing
    // other answers replace the script.
    transport.script = {{200, {}, stored_json}};
  }
  // The body the one POST carried.
  boost::json::object body() const {
    // Expects exactly one request, a POST; if there are more the expectation fails but the first
    // body is still parsed.
    EXPECT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent.at(0).method, "POST");
    return boost::json::parse(*transport.sent.at(0).json_body).as_object();
  }
};

TEST_F(Send, ShowsAPendingLocalCopyAndPostsItsNonce) {
  dispatch(A::SendMessage{"10", "  hi  ", app::MessageRef{"10", "77"}});
  EXPECT_TRUE(app.sending);
  ASSERT_EQ(app.messages_by_channel["10"].size(), 1u);
  const auto& copy = app.messages_by_channel["10"][0];
  EXPECT_EQ(copy.channel_id, "10");
  EXPECT_EQ(copy.author, *app.me);
  EXPECT_EQ(copy.content, "  hi  ") << "sent as given, untrimmed";
  EXPECT_TRUE(copy.pending);
  EXPECT_FALSE(copy.failed);
  EXPECT_EQ(copy.type, 0);
  EXPECT_TRUE(copy.attachments.empty());
  ASSERT_TRUE(copy.nonce && copy.nonce->kind == types::Nonce::Kind::string);
  // The copy's id is its nonce: the same string goes out as the POST's nonce and comes back in
  // MessageSent, which is how the answer is matched to the copy.
  EXPECT_EQ(copy.nonce->text, copy.id);
  EXPECT_TRUE(copy.timestamp.ends_with("+00:00")) << copy.timestamp;
  EXPECT_TRUE(time::parse_rfc3339(copy.timestamp)) << copy.timestamp;
  // Ann's direct message gets the copy's id as its last message, which is what reorders the list
  // in TheShownChannelStaysSelectedWhenTheListReorders.
  EXPECT_EQ(app.dm_channels[0].last_message_id, copy.id);
  EXPECT_EQ(app.message_scroll, 0u);
  EXPECT_EQ(app.selected_message, std::nullopt);
  const std::string nonce = copy.id;

  const auto events = run();
  EXPECT_EQ(transport.sent.at(0).url, std::string(rest::testing::base) + "/channels/10/messages");
  EXPECT_EQ(*transport.sent.at(0).json_body, rest::send_message_body("  hi  ", nonce, rest::ReplyTarget{"10", "77"}));
  const auto& sent = only<AppEvent::MessageSent>(events);
  EXPECT_EQ(sent.channel_id, "10");
  EXPECT_EQ(sent.nonce, nonce);
  ASSERT_TRUE(sent.result);
  EXPECT_EQ(sent.result->id, "900");
}

// With no own user the copy cannot be authored, so none is made and last_message_id stays "5", yet
// the POST still carries a string nonce and no reply reference.
TEST_F(Send, WithoutTheOwnUserNoCopyIsShownButTheRequestGoes) {
  app.me.reset();
  dispatch(A::SendMessage{"10", "hi", std::nullopt});
  EXPECT_FALSE(app.messages_by_channel.contains("10"));
  EXPECT_EQ(app.dm_channels[0].last_message_id, "5");
  run();
  const auto sent = body();
  EXPECT_EQ(std::string(sent.at("content").as_string()), "hi");
  EXPECT_TRUE(sent.at("nonce").is_string());
  EXPECT_FALSE(sent.contains("message_reference"));
}

TEST_F(Send, TheShownChannelStaysSelectedWhenTheListReorders) {
  app.selected_guild = 0;
  // Sending to bob moves his channel to index 0; the selection index must follow from 0 to 1 so
  // the shown channel stays "10".
  app.selected_channel = 0;  // ann's, the newer
  dispatch(A::SendMessage{"11", "to bob", std::nullopt});
  ASSERT_EQ(app.visible_channels().at(0)->id, "11") << "bob's moved to the top";
  EXPECT_EQ(app.selected_channel, 1u);
  EXPECT_EQ(app.current_channel()->id, "10");
}

TEST_F(Send, SendingShowsUntilTheLastOfOverlappingSendsIsAnswered) {
  // Two sends, two scripted answers: one success and one 500, so both reports arrive and each
  // lowers the sending count.
  transport.script = {{200, {}, stored_json}, {500, {}, "{}"}};
  dispatch(A::SendMessage{"10", "one", std::nullopt});
  dispatch(A::SendMessage{"10", "two", std::nullopt});
  auto events = run();
  ASSERT_EQ(events.size(), 2u);
  apply(app, std::get<AppEvent::MessageSent>(std::move(events[0].kind)));
  EXPECT_TRUE(app.sending) << "the second is still on its way";
  apply(app, std::get<AppEvent::MessageSent>(std::move(events[1].kind)));
  EXPECT_FALSE(app.sending);
  // A report for an unknown nonce after the count has reached zero must leave it at zero, not wrap
  // the unsigned count.
  apply(app, AppEvent::MessageSent{Error("late"), "10", "unknown"});
  EXPECT_FALSE(app.sending) << "never below none";
}

// The whole error comes back: the notice leads with its innermost cause.
TEST_F(Send, FailuresComeBackWhole) {
  struct Case {
    const char* name;
    rest::testing::Canned reply;
    std::string error;
  } cases[] = {
      {"server error", {500, {}, "{}"},
       "HTTP status server error (500 Internal Server Error) for url (" + std::string(rest::testing::base) +
           "/channels/10/messages)"},
      {"a redirect that is not a message", {302, {}, "<html>"},
       "send message: error decoding response body: syntax error at line 1 column 1"},
  };
  // Each case clears what was sent and rescripts one answer so only<> finds exactly one
  // MessageSent; chain() yields the whole error text from outer context to innermost cause.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    transport.script = {c.reply};
    transport.sent.clear();
    dispatch(A::SendMessage{"10", "hi", std::nullopt});
    const auto events = run();
    const auto& sent = only<AppEvent::MessageSent>(events);
    ASSERT_FALSE(sent.result);
    EXPECT_EQ(sent.result.error().chain(), c.error);
  }
}

// A 2xx took the post, whatever its body says: the answer says so without failing the send, and
// only once the echo has had its time to come does the task tell that it did not.
TEST_F(Send, APostTakenWithAnUnreadableAnswerIsGivenTimeForItsEcho) {
  // Three 2xx bodies that are not a message (HTML, an object without its fields, nothing); each
  // gives a failed MessageSent flagged posted_unread, one sleep of echo_wait, then SendUnconfirmed
  // for the same nonce, and no second POST.
  for (const char* body : {"<html>", R"({"code": 0})", ""}) {
    SCOPED_TRACE(body);
    transport.script = {{200, {}, body}};
    transport.sent.clear();
    time.slept.clear();
    dispatch(A::SendMessage{"10", "hi", std::nullopt});
    const std::string nonce = app.messages_by_channel["10"].back().id;
    const auto events = run();
    ASSERT_EQ(events.size(), 2u);
    const auto& sent = std::get<AppEvent::MessageSent>(events[0].kind);
    EXPECT_TRUE(sent.posted_unread);
    ASSERT_FALSE(sent.result);
    EXPECT_EQ(sent.result.error().outer(), "send message");
    EXPECT_EQ(time.slept, std::vector<rest::testing::Duration>{echo_wait});
    const auto& gave_up = std::get<AppEvent::SendUnconfirmed>(events[1].kind);
    EXPECT_EQ(gave_up.channel_id, "10");
    EXPECT_EQ(gave_up.nonce, nonce);
    EXPECT_EQ(transport.sent.size(), 1u) << "never sent again";
  }
  // A 500 is a refusal, not an unread success: posted_unread stays false and nothing sleeps.
  transport.script = {{500, {}, "{}"}};
  time.slept.clear();
  dispatch(A::SendMessage{"10", "hi", std::nullopt});
  EXPECT_FALSE(only<AppEvent::MessageSent>(run()).posted_unread) << "a refused post waits for nothing";
  EXPECT_TRUE(time.slept.empty());
}

// A burst held up by a rate limit: the service has confirmed the first five, stamping them by its
// own clock, which runs ahead of ours; the last two are still on their way. They show last, in
// the order they were sent, until the service gives them an id and a time.
TEST_F(Send, CopiesNotYetConfirmedShowAfterEveryConfirmedMessage) {
  app.selected_guild = 0;
  app.selected_channel = 0;  // ann's, "10"
  // Seven pending copies are made in send order; their ids are the nonces the confirmations below
  // refer to.
  for (int i = 1; i <= 7; ++i) dispatch(A::SendMessage{"10", fmt::format("burst {}", i), std::nullopt});
  std::vector<std::string> nonces;
  for (const auto& copy : app.messages_by_channel["10"]) nonces.push_back(copy.id);
  ASSERT_EQ(nonces.size(), 7u);
  for (int i = 0; i < 5; ++i) {
    types::Message stored = own_message(std::to_string(901 + i), "10", fmt::format("burst {}", i + 1));
    // Confirmed timestamps lie far ahead of the local clock, yet the two still-pending copies must
    // sort after them, in the order sent.
    stored.timestamp = fmt::format("2999-01-01T00:00:0{}.000000+00:00", i);
    apply(app, AppEvent::MessageSent{stored, "10", nonces[static_cast<std::size_t>(i)]});
  }
  std::vector<std::string> shown;
  for (const auto* m : app.current_messages_sorted()) shown.push_back(m->content);
  EXPECT_EQ(shown, (std::vector<std::string>{"burst 1", "burst 2", "burst 3", "burst 4", "burst 5", "burst 6",
                                             "burst 7"}));
  // The last shown row is one of the unconfirmed copies.
  EXPECT_TRUE(app.current_messages_sorted().back()->pending);
}

// A sealed channel with keys for some peers: ann (7) and carl (9) have published keys.
class SealedSend : public Send {
 protected:
  SealedSend() {
    // Only ann and carl hold usable keys; dan's three-byte key drives the wrong-size refusal.
    app.peer_keys["7"] = key_of(ann);
    app.peer_keys["9"] = key_of(carl);
    // Channel 12 has only the own user, 13 is a group of me, carl and ann, 14 is dan's, 15 has no
    // recipient list, and 16 is sealed yet absent from the list.
    app.dm_channels.push_back(dm("12", std::nullopt, {user("42", "me")}));
    app.dm_channels.push_back(dm("13", std::nullopt, {user("42", "me"), user("9", "carl"), user("7", "ann")}));
    app.dm_channels.push_back(dm("14", std::nullopt, {user("3", "dan")}));
    types::Channel no_list;
    no_list.id = "15";
    no_list.type = 1;
    app.dm_channels.push_back(no_list);
    app.peer_keys["3"] = {1, 2, 3};
    app.pgp_channels = {"10", "11", "12", "13", "14", "15", "16", "20"};
  }
  // Whether the holder of `secret` opens the local copy back to `plaintext`.
  static bool opens(const std::array<std::uint8_t, 32>& secret, const types::Message& copy, const std::string& plaintext) {
    // Absorbs the copy's text as seen by the holder of `secret`; it opens only if an entry for the
    // copy's id decrypts to exactly `plaintext`.
    pgp::PeerKeys keys;
    pgp::Decrypted opened;
    const std::optional<pgp::Identity> identity(pgp::Identity::from_secret(secret));
    pgp::absorb_pgp_text(keys, opened, identity, "42", copy.id, copy.content);
    return opened.contains(copy.id) && opened[copy.id] == plaintext;
  }

  static constexpr std::array<std::uint8_t, 32> ann_secret{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                                           17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
  static constexpr std::array<std::uint8_t, 32> carl_secret{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
                                                            7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  pgp::Identity ann = pgp::Identity::from_secret(ann_secret);
  pgp::Identity carl = pgp::Identity::from_secret(carl_secret);
};

TEST_F(SealedSend, RefusalsShowTheirNoticeAndSendNothing) {
  // Every refusal shares this notice except the wrong-size key, whose notice gives the byte count.
  const std::string no_key = "pgp: no recipient pubkey — share yours with /pgp-share first";
  struct Case {
    const char* name;
    const char* channel;
    std::string notice;
  } cases[] = {
      {"server channel", "20", no_key},
      {"direct message not in the list", "16", no_key},
      {"only the own user", "12", no_key},
      {"no recipient list", "15", no_key},
      {"peer without a key", "11", no_key},
      {"peer key of the wrong size", "14", "pgp: public key must be 32 bytes (got 3)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Status is reset each round so a refusal that set no notice fails the comparison.
    app.status = "before";
    dispatch(A::SendMessage{c.channel, "secret", std::nullopt});
    EXPECT_EQ(app.status, c.notice);
    // A refusal makes no copy, starts no send, keeps scroll at 7, starts no task and posts
    // nothing.
    EXPECT_FALSE(app.messages_by_channel.contains(c.channel));
    EXPECT_FALSE(app.sending) << "a refused send is not under way";
    EXPECT_EQ(app.message_scroll, 7u);
    EXPECT_TRUE(run().empty());
    EXPECT_TRUE(transport.sent.empty());
  }
}

// Key handling emptied the composer and dropped the reply target when it made the action; a
// send refused before any request gives both back.
TEST_F(SealedSend, ARefusalGivesTheTextAndTheReplyTargetBack) {
  auto replied = own_message("77", "11", "the question");
  replied.author = user("8", "bob");
  app.messages_by_channel["11"] = {replied};
  // Composer and reply target are emptied as key handling leaves them; the refusal refills both
  // from the action, taking the author name and preview from the stored message "77".
  app.composer.clear();
  app.reply_to.reset();
  dispatch(A::SendMessage{"11", "my answer", app::MessageRef{"11", "77"}});
  EXPECT_EQ(app.composer, "my answer");
  ASSERT_TRUE(app.reply_to);
  EXPECT_EQ(app.reply_to->message_id, "77");
  EXPECT_EQ(app.reply_to->author, "bob");
  EXPECT_EQ(app.reply_to->preview, "the question");
  EXPECT_EQ(app.messages_by_channel["11"].size(), 1u) << "no local copy";
  EXPECT_TRUE(run().empty());

  // The call popup's chat line takes back what was typed there.
  app.composer.clear();
  // With the call popup's chat focused on channel 11, the refused text returns to its chat input,
  // leaving the composer empty.
  app.voice_modal.emplace();
  app.voice_modal->channel_id = "11";
  app.voice_modal->chat_focus = true;
  dispatch(A::SendMessage{"11", "from the call", std::nullopt});
  EXPECT_EQ(app.voice_modal->chat_input, "from the call");
  EXPECT_EQ(app.composer, "");
}

TEST_F(SealedSend, AGroupIsSealedForItsFirstOtherMemberAndTheBlockGoesOut) {
  // Carl (9) is the group's first member other than me, so only his secret opens the copy.
  dispatch(A::SendMessage{"13", "secret", std::nullopt});
  const auto& copy = app.messages_by_channel.at("13").at(0);
  EXPECT_TRUE(copy.content.starts_with(pgp::message_begin)) << copy.content;
  EXPECT_TRUE(opens(carl_secret, copy, "secret"));
  EXPECT_FALSE(opens(ann_secret, copy, "secret")) << "sealed for one peer only";
  run();
  // The POST carries the same sealed block as the local copy.
  EXPECT_EQ(std::string(body().at("content").as_string()), copy.content) << "the block, never the plaintext";
}

TEST_F(SealedSend, OnlyALonePublicKeyBlockLeavesInTheClear) {
  // Only the exact armored public key, optionally surrounded by whitespace, is posted as typed;
  // any other text or a forged marker pair gets sealed for ann.
  const std::string block = ann.armored_pubkey();
  struct Case {
    const char* name;
    std::string text;
    bool clear;
  } cases[] = {
      {"the key-sharing block", block, true},
      {"the block with blanks around", "\n  " + block + "  \n", true},
      {"a text quoting the block", "my key, and the plan: attack at dawn\n" + block, false},
      {"the block with text after", block + "\nattack at dawn", false},
      {"only the header", std::string(pgp::pubkey_begin) + " attack at dawn", false},
      {"plaintext between the markers", std::string(pgp::pubkey_begin) + " 00-----\nattack at dawn\n" + std::string(pgp::pubkey_end), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_lone_pubkey_block(c.text), c.clear);
    transport.sent.clear();
    dispatch(A::SendMessage{"10", c.text, std::nullopt});
    run();
    // A clear send posts the text unchanged; a sealed one posts content beginning with the message
    // marker.
    const auto content = std::string(body().at("content").as_string());
    EXPECT_EQ(content == c.text, c.clear);
    EXPECT_EQ(content.starts_with(pgp::message_begin), !c.clear);
  }
}

TEST(PeerChoice, IsTheFirstRecipientThatIsNotMe) {
  const std::vector<types::User> group{user("42", "me"), user("9", "carl"), user("7", "ann")};
  // peer_of returns the id of the first recipient whose id differs from the own user's.
  EXPECT_EQ(peer_of(user("42", "me"), group), "9");
  // With no own user, nothing is excluded, so the first recipient, "42", is chosen.
  EXPECT_EQ(peer_of(std::nullopt, group), "42") << "an unknown own user matches no one";
  // A list holding only the own user has no peer.
  EXPECT_EQ(peer_of(user("42", "me"), {user("42", "me")}), std::nullopt);
  // A recipient with an empty id is skipped, so "5" is chosen.
  EXPECT_EQ(peer_of(std::nullopt, {user("", "ghost"), user("5", "eve")}), "5");
}

}  // namespace
}  // namespace kestrel::main
