/*
 * Checks the message requests against a scripted transport and a fake clock: send_message_body
 * builds the JSON for a post, send_message posts it and reads back the stored message,
 * edit_message patches the content, and messages_before fetches an older page. Each test loads
 * transport.script with canned replies in the order they will be used, runs one request to
 * completion on io, then compares transport.sent with the expected method, URL and body. Send and
 * edit results have two layers: the outer result says whether the request went through, and the
 * inner message result says whether its reply could be read.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "async/run_until_done.hpp"
#include "rest/fake_transport.hpp"
#include "rest/messages.hpp"

namespace kestrel::rest {
namespace {

using kestrel::testing::run_until_done;
using testing::Canned;
using testing::FakeTime;
using testing::ScriptedTransport;

// One stored-message reply shared by the send, edit and page tests; they check only that it parses
// and, for a send, that its id comes back.
const std::string message_json =
    R"({"id": "900", "channel_id": "8", "author": {"id": "42", "username": "kes"}, "content": "hi",
        "timestamp": "2024-01-01T00:00:00+00:00", "nonce": "ff"})";
const std::string base = testing::base;

class MessageRequests : public ::testing::Test {
 protected:
  // Each call hands the fixture's transport and time to make_rest, so every client in a test draws
  // on one script and adds to one sent record, which later assertions read.
  Rest rest() { return testing::make_rest(transport, time); }

  boost::asio::io_context io;
  ScriptedTransport transport;
  FakeTime time;
};

// The expected strings fix the key order: content, then message_reference when replying, then
// nonce. The quotes and the newline in the content must come out escaped.
TEST_F(MessageRequests, SendBodiesHaveTheirKeysInOrderAndTheNonceAsAString) {
  struct Case {
    const char* name;
    std::optional<ReplyTarget> reply;
    const char* body;
  } cases[] = {
      {"plain", std::nullopt, R"({"content":"hi \"you\"\n","nonce":"ff"})"},
      {"reply", ReplyTarget{"8", "77"},
       R"({"content":"hi \"you\"\n","message_reference":{"channel_id":"8","message_id":"77"},"nonce":"ff"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(send_message_body("hi \"you\"\n", "ff", c.reply), c.body);
  }
}

TEST_F(MessageRequests, SendPostsTheBodyAndReadsTheStoredMessage) {
  // The first reply is a 429 with a zero wait, so the client retries once and the second reply
  // supplies the message; that is why two requests are expected below.
  transport.script = {{429, {{"retry-after", "0"}}, "{}"}, {200, {}, message_json}};
  auto sent = run_until_done(io, send_message(rest(), "8", "hi", "ff", ReplyTarget{"8", "77"}));
  ASSERT_TRUE(sent) << sent.error().chain();
  ASSERT_TRUE(sent->message) << sent->message.error().chain();
  EXPECT_EQ(sent->message->id, "900");
  ASSERT_EQ(transport.sent.size(), 2u);
  for (const auto& request : transport.sent) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, base + "/channels/8/messages");
    // A retry must resend exactly the body of the first attempt.
    EXPECT_EQ(request.json_body, send_message_body("hi", "ff", ReplyTarget{"8", "77"})) << "the same body on the retry";
  }
}

// A non-2xx status fails the outer result, whose error then stands for the message; a 200 with an
// unreadable body leaves the outer result successful and puts the error, named for the operation,
// in the inner message result.
TEST_F(MessageRequests, FailuresKeepTheClientsMessageOrNameTheOperation) {
  struct Case {
    const char* name;
    Canned reply;
    std::string send_outer;
    std::string edit_outer;
    std::string older_outer;
  } cases[] = {
      {"server error", {500, {}, "{}"},
       "HTTP status server error (500 Internal Server Error) for url (" + base + "/channels/8/messages)",
       "HTTP status server error (500 Internal Server Error) for url (" + base + "/channels/8/messages/900)",
       "HTTP status server error (500 Internal Server Error) for url (" + base +
           "/channels/8/messages?before=900&limit=50)"},
      {"not JSON", {200, {}, "<html>"}, "send message", "edit message", "parse messages"},
      {"JSON but not a message", {200, {}, R"({"code": 0})"}, "send message", "edit message", "parse messages"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    transport.script = {c.reply};
    auto sent = run_until_done(io, send_message(rest(), "8", "hi", "ff", std::nullopt));
    // A 2xx took the post, whatever its answer says: only the answer failed.
    const Result<types::Message> sent_message = sent ? std::move(sent->message) : Result<types::Message>(sent.error());
    // The outer result succeeds only in the 200 cases.
    EXPECT_EQ(bool(sent), c.reply.status == 200);
    ASSERT_FALSE(sent_message);
    EXPECT_EQ(sent_message.error().outer(), c.send_outer);
    // So did an edit's: what it made of the message is unknown, not failed.
    auto edited = run_until_done(io, edit_message(rest(), "8", "900", "new"));
    const Result<types::Message> edited_message =
        edited ? std::move(edited->message) : Result<types::Message>(edited.error());
    EXPECT_EQ(bool(edited), c.reply.status == 200);
    ASSERT_FALSE(edited_message);
    EXPECT_EQ(edited_message.error().outer(), c.edit_outer);
    // A page has no outer and inner layers: any failure fails the whole result, and an unreadable
    // body is reported as "parse messages".
    auto older = run_until_done(io, messages_before(rest(), "8", "900", 50));
    ASSERT_FALSE(older);
    EXPECT_EQ(older.error().outer(), c.older_outer);
  }
}

TEST_F(MessageRequests, EditPatchesOnlyTheContent) {
  transport.script = {{200, {}, message_json}};
  auto edited = run_until_done(io, edit_message(rest(), "8", "900", "new \"text\""));
  ASSERT_TRUE(edited) << edited.error().chain();
  ASSERT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(transport.sent[0].method, "PATCH");
  EXPECT_EQ(transport.sent[0].url, base + "/channels/8/messages/900");
  // The PATCH body carries only the content key, with its quotes escaped.
  EXPECT_EQ(transport.sent[0].json_body, R"({"content":"new \"text\""})");
}

TEST_F(MessageRequests, OlderPagesComeInReplyOrderAndMayBeEmpty) {
  // Two replies in turn: a two-element array for the first page, then an empty array for the
  // second.
  transport.script = {{200, {}, "[" + message_json + "," + message_json + "]"}, {200, {}, "[]"}};
  auto page = run_until_done(io, messages_before(rest(), "8", "900", 50));
  ASSERT_TRUE(page) << page.error().chain();
  EXPECT_EQ(page->size(), 2u);
  EXPECT_EQ(transport.sent[0].method, "GET");
  // The page query carries both the before id and the limit.
  EXPECT_EQ(transport.sent[0].url, base + "/channels/8/messages?before=900&limit=50");
  auto empty = run_until_done(io, messages_before(rest(), "8", "800", 50));
  ASSERT_TRUE(empty) << empty.error().chain();
  // An empty array is a successful page with no messages, not an error.
  EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace kestrel::rest
