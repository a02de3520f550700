#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "main/shared/session_fixture.hpp"

namespace kestrel::main {
namespace {

using namespace testing;
using types::Message;

const types::User me = user("me", "me_name");

// The dispatcher's local copy of an own send: its id is the nonce.
Message local_copy(std::string nonce) {
  Message m = unsent_copy(std::move(nonce), "c", me);
  m.content = "hello";
  return m;
}

// The service's stored message as both the send result and the Gateway's echo carry it.
Message stored_copy(std::string id, std::string nonce) {
  Message m = message(std::move(id), "c", me);
  m.content = "hello";
  m.nonce = types::Nonce::string(std::move(nonce));
  return m;
}

TEST(ApplySends, ResultAndEchoInEitherOrderLeaveOneCopyAndOneAutoDelete) {
  for (bool result_first : {true, false}) {
    SCOPED_TRACE(result_first ? "result first" : "echo first");
    SessionFixture f;
    f.app() = app_with_server({channel("other", 0)});  // "c" is not shown
    f.app().settings.opsec_auto_delete = true;
    f.app().sending = true;
    f.app().messages_by_channel["c"] = {message("0", "c", user("u1", "ann")), local_copy("n1")};
    f.app().selected_message = "n1";  // the copy, picked while it was still sending
    f.app().pending_delete = app::ReplyTo{"c", "n1", "me_name", "hello"};  // and asked to delete
    auto send_result = [&] {
      EXPECT_FALSE(f.apply(AppEvent::MessageSent{stored_copy("100", "n1"), "c", "n1"}));
    };
    auto echo = [&] { f.gateway(gateway::GatewayEvent::MessageCreate{stored_copy("100", "n1")}); };
    if (result_first) {
      send_result();
      echo();
    } else {
      echo();
      send_result();
    }
    const auto& list = f.app().messages_by_channel["c"];
    EXPECT_EQ(f.app().selected_message, "100") << "the selection follows the copy to its service id";
    ASSERT_TRUE(f.app().pending_delete);
    EXPECT_EQ(f.app().pending_delete->message_id, "100") << "so does the delete question";
    EXPECT_EQ(ids(list), (std::vector<std::string>{"0", "100"}));
    EXPECT_FALSE(list[1].pending);
    EXPECT_FALSE(list[1].failed);
    EXPECT_FALSE(f.app().sending);
    ASSERT_EQ(f.app().opsec_queue.size(), 1u);
    EXPECT_EQ(f.app().opsec_queue[0].channel_id, "c");
    EXPECT_EQ(f.app().opsec_queue[0].message_id, "100");
    EXPECT_FALSE(f.app().unread.contains("c"));  // an own message is not unread
  }
}

TEST(ApplySends, ResultWithoutLocalCopyIsAppendedAndAutoDeleteFollowsTheOption) {
  AppFixture f;
  f.apply(AppEvent::MessageSent{stored_copy("100", "n1"), "c", "n1"});
  EXPECT_EQ(ids(f.app().messages_by_channel["c"]), std::vector<std::string>{"100"});
  EXPECT_TRUE(f.app().opsec_queue.empty());
  EXPECT_TRUE(f.app().users.contains("me"));
}

TEST(ApplySends, FailedSendKeepsTheLocalCopyMarkedFailed) {
  AppFixture f;
  f.app().settings.opsec_auto_delete = true;
  f.app().sending = true;
  f.app().messages_by_channel["c"] = {local_copy("n1")};
  const Error refused = Error("Missing Permissions (50013)").context("HTTP status client error (403 Forbidden) for url (u)");
  f.apply(AppEvent::MessageSent{refused, "c", "n1"});
  const Message& copy = f.app().messages_by_channel["c"][0];
  EXPECT_EQ(copy.id, "n1");
  EXPECT_FALSE(copy.pending);
  EXPECT_TRUE(copy.failed);
  EXPECT_EQ(copy.failure, refused) << "kept whole, for its row to tell after the notice has gone";
  EXPECT_FALSE(f.app().sending);
  EXPECT_TRUE(f.app().opsec_queue.empty());
  EXPECT_EQ(f.app().status, "send: Missing Permissions (50013)");
}

// A post answered 2xx with a body that cannot be read went through: sending it again would post
// it twice. Its copy stays sending until the Gateway's echo (or a page holding the message)
// settles it, whichever order the answers come in; with no echo in time it is marked
// unconfirmed, and a late echo still settles it.
TEST(ApplySends, APostTakenWithAnUnreadableAnswerWaitsForItsEcho) {
  const Error unreadable = Error("send message");
  struct Case {
    const char* name;
    std::vector<std::string> steps;  // "answer", "echo", "page", "give up"
    std::string id;                  // of the message in the end
    bool pending, unconfirmed;
    std::size_t auto_deletes;
  } cases[] = {
      {"the echo after the answer", {"answer", "echo", "give up"}, "100", false, false, 1},
      {"the echo before the answer", {"echo", "answer", "give up"}, "100", false, false, 1},
      {"a page holding the message", {"answer", "page", "give up"}, "100", false, false, 1},
      {"no echo in time", {"answer"}, "n1", true, false, 0},
      {"no echo at all", {"answer", "give up"}, "n1", false, true, 0},
      {"an echo after giving up", {"answer", "give up", "echo"}, "100", false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionFixture f;
    f.app().settings.opsec_auto_delete = true;
    f.app().sending = 1;
    f.app().messages_by_channel["c"] = {local_copy("n1")};
    for (const std::string& step : c.steps) {
      if (step == "answer") f.apply(AppEvent::MessageSent{unreadable, "c", "n1", true});
      if (step == "echo") f.gateway(gateway::GatewayEvent::MessageCreate{stored_copy("100", "n1")});
      if (step == "page") f.apply(AppEvent::Messages{"c", std::vector{stored_copy("100", "n1")}});
      if (step == "give up") f.apply(AppEvent::SendUnconfirmed{"c", "n1"});
    }
    const auto& list = f.app().messages_by_channel["c"];
    ASSERT_EQ(ids(list), std::vector<std::string>{c.id});
    EXPECT_EQ(list[0].pending, c.pending);
    EXPECT_EQ(list[0].failed, c.unconfirmed);
    EXPECT_EQ(list[0].unconfirmed, c.unconfirmed);
    EXPECT_EQ(f.app().sending, c.pending ? 1u : 0u) << "sending while it waits, and only then";
    EXPECT_EQ(f.app().opsec_queue.size(), c.auto_deletes) << "a settled send is auto-deleted like any other";
    EXPECT_NE(f.app().status, "send: send message") << "nothing failed";
  }
}

// A send whose answer was lost and whose echo did not come in time is told unconfirmed, "it may
// have been posted". Once the service's word settles it (a page, or a late echo), the status must
// not keep saying so; a notice that took the row since is not the send's to clear.
TEST(ApplySends, TheUnconfirmedNoticeGoesOnceTheServiceSettlesTheSend) {
  const Error cut = Error("stream truncated").context("send message");
  const std::string unconfirmed = "send: unconfirmed, it may have been posted";
  struct Case {
    const char* name;
    std::vector<std::string> steps;  // "lost", "give up", "page", "echo", "other notice"
    bool still_told;                 // the status still says it may have been posted
  } cases[] = {
      {"no word of the service", {"lost", "give up"}, true},
      {"a page after the notice", {"lost", "give up", "page"}, false},
      {"a page before the notice was due", {"lost", "page", "give up"}, false},
      {"a page before the lost answer", {"page", "lost", "give up"}, false},
      {"the echo after the notice", {"lost", "give up", "echo"}, false},
      {"the echo before the notice was due", {"lost", "echo", "give up"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionFixture f;
    f.app().sending = 1;
    f.app().messages_by_channel["c"] = {local_copy("n1")};
    f.app().sends.insert_or_assign("n1", app::SendOnItsWay{"c", std::nullopt});
    for (const std::string& step : c.steps) {
      if (step == "lost") f.apply(AppEvent::MessageSent{cut, "c", "n1", false, true});
      if (step == "give up") f.apply(AppEvent::SendUnconfirmed{"c", "n1"});
      if (step == "page") f.apply(AppEvent::Messages{"c", std::vector{stored_copy("100", "n1")}});
      if (step == "echo") f.gateway(gateway::GatewayEvent::MessageCreate{stored_copy("100", "n1")});
    }
    if (c.still_told) {
      EXPECT_EQ(f.app().status, unconfirmed);
      continue;
    }
    EXPECT_EQ(ids(f.app().messages_by_channel["c"]), std::vector<std::string>{"100"});
    EXPECT_NE(f.app().status, unconfirmed) << "settled as posted";
    EXPECT_FALSE(f.app().notice_held_until) << "and no failure holds the row";
  }

  // Another notice took the row after the send was told unconfirmed: the settling word leaves it.
  SessionFixture f;
  f.app().sending = 1;
  f.app().messages_by_channel["c"] = {local_copy("n1")};
  f.apply(AppEvent::MessageSent{cut, "c", "n1", false, true});
  f.apply(AppEvent::SendUnconfirmed{"c", "n1"});
  f.app().status = "edit saved";
  f.gateway(gateway::GatewayEvent::MessageCreate{stored_copy("100", "n1")});
  EXPECT_EQ(f.app().status, "edit saved");
}

TEST(ApplySends, Edits) {
  struct Case {
    const char* name;
    Result<Message> result;
    const char* message_id;
    std::string content;
    bool failed;
    std::string status;
  } cases[] = {
      {"success replaces the copy", [] { auto m = stored_copy("5", "x"); m.content = "new"; return m; }(), "5", "new",
       false, "edit saved"},
      {"failure marks it", Error("parse message"), "5", "typed", true, "edit: parse message"},
      {"unknown message (deleted meanwhile), failure shown", Error("parse message"), "9", "typed", false,
       "edit: parse message"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    Message typed = stored_copy("5", "x");
    typed.content = "typed";
    typed.pending = true;
    f.app().messages_by_channel["c"] = {typed};
    f.app().status = "before";
    f.apply(AppEvent::MessageEdited{c.result, "c", c.message_id});
    const Message& m = f.app().messages_by_channel["c"][0];
    EXPECT_EQ(m.content, c.content);
    EXPECT_EQ(m.failed, c.failed);
    EXPECT_EQ(m.failure, c.failed ? std::optional(Error("parse message")) : std::nullopt);
    EXPECT_EQ(m.pending, std::string(c.message_id) == "9");
    EXPECT_EQ(f.app().status, c.status);
    EXPECT_EQ(f.app().messages_by_channel["c"].size(), 1u);
  }
}

TEST(ApplySends, DeletionNotices) {
  AppFixture f;
  f.apply(AppEvent::MessageDeleted{{}, "c", "5"});
  EXPECT_EQ(f.app().status, "message deleted");
  f.apply(AppEvent::MessageDeleted{Error("HTTP status client error (404 Not Found) for url (u)"), "c", "5"});
  EXPECT_EQ(f.app().status, "delete: HTTP status client error (404 Not Found) for url (u)");
  EXPECT_TRUE(f.app().messages_by_channel.empty());
}

}  // namespace
}  // namespace kestrel::main
