/*
 * Tests the fake's message board through the client's real REST calls over TLS. The Board fixture
 * seeds guild 2 with channel 20 and three messages, and collects every gateway frame the board
 * emits into a mutex-guarded list. Its tests read pages, post, edit and delete, then compare what
 * the board stored and echoed. The BoardFile tests instead build the board from a JSON
 * description. They check its routes, that attached pictures are served at the URLs the messages
 * give, and that the ready payload lists the user, servers, channels and authors.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/json.hpp>

#include "async/run_until_done.hpp"
#include "fake_service/board_file.hpp"
#include "fake_service/message_board.hpp"
#include "rest/messages.hpp"
#include "rest/servers.hpp"

namespace kestrel::fake {
namespace {

using kestrel::testing::run_until_done;

// The message routes of the fake, driven by the client's own requests over TLS.
class Board : public ::testing::Test {
 protected:
  Board() {
    board.add_guild("2", R"([{"id": "20", "type": 0, "name": "general"}])");
    // Listed oldest first as author id, author name and content.
    board.add_channel("20", {{"7", "ann", "first"}, {"7", "ann", "second"}, {"8", "bob", "third"}});
    auto tls = net::TlsContext::with_roots(service.ca_pem());
    EXPECT_TRUE(tls);
    auto made = rest::Rest::create("tok", {service.origin() + "/api/v10", *tls, {}, {}, {}});
    EXPECT_TRUE(made);
    rest.emplace(*made);
  }
  std::vector<std::string> echoed() {
    // Returns a copy taken under the same lock the sink below holds, so a frame being appended is
    // never read half-done.
    std::lock_guard lock(mutex);
    return frames;
  }

  boost::asio::io_context io;
  FakeService service;
  std::mutex mutex;
  std::vector<std::string> frames;
  // Declared after the service, mutex and frames it uses, so those exist before the board is built
  // and are destroyed after it.
  MessageBoard board{service, [this](std::string frame) {
                       std::lock_guard lock(mutex);
                       frames.push_back(std::move(frame));
                     }};
  // Filled in the constructor body once the service's CA is known.
  std::optional<rest::Rest> rest;
};

TEST_F(Board, PagesComeNewestFirstAndOlderPagesStopBeforeTheId) {
  auto latest = run_until_done(io, rest::messages(*rest, "20", 2));
  ASSERT_TRUE(latest) << latest.error().chain();
  ASSERT_EQ(latest->size(), 2u);
  EXPECT_EQ(latest->at(0).content, "third");
  EXPECT_EQ(latest->at(1).content, "second");
  // The older page is bounded by the second message's id and excludes it, so only the first
  // remains even with room for 50.
  auto older = run_until_done(io, rest::messages_before(*rest, "20", latest->at(1).id, 50));
  ASSERT_TRUE(older) << older.error().chain();
  ASSERT_EQ(older->size(), 1u);
  EXPECT_EQ(older->at(0).content, "first");
  auto channels = run_until_done(io, rest::guild_channels(*rest, "2"));
  ASSERT_TRUE(channels) << channels.error().chain();
  EXPECT_EQ(channels->at(0).id, "20");
}

TEST_F(Board, APostIsStoredAnsweredAndEchoedWithTheClientsNonce) {
  auto sent = run_until_done(io, rest::send_message(*rest, "20", "hello", "c0ffee", rest::ReplyTarget{"20", "1000"}));
  // Both the request and the message parsed from its reply must succeed; the chain of whichever
  // failed is printed.
  ASSERT_TRUE(sent && sent->message) << (sent ? sent->message.error() : sent.error()).chain();
  EXPECT_EQ(sent->message->content, "hello");
  EXPECT_EQ(sent->message->nonce_str(), "c0ffee");
  EXPECT_EQ(board.messages("20").size(), 4u);
  const auto frames = echoed();
  ASSERT_EQ(frames.size(), 1u);
  const auto frame = boost::json::parse(frames[0]).as_object();
  // The echo has the shape of a gateway dispatch: op 0, event MESSAGE_CREATE, and in d the stored
  // message with the client's nonce.
  EXPECT_EQ(frame.at("op").to_number<int>(), 0);
  EXPECT_EQ(std::string(frame.at("t").as_string()), "MESSAGE_CREATE");
  EXPECT_EQ(std::string(frame.at("d").at("id").as_string()), sent->message->id);
  EXPECT_EQ(std::string(frame.at("d").at("nonce").as_string()), "c0ffee");
  const auto posts = service.requests();
  ASSERT_EQ(posts.size(), 1u);
  // The fake received exactly the body send_message_body builds from the same arguments, so the
  // client and the fake agree on one form.
  EXPECT_EQ(posts[0].body, rest::send_message_body("hello", "c0ffee", rest::ReplyTarget{"20", "1000"}));
}

TEST_F(Board, EditsAndDeletesFindTheMessageOnce) {
  auto edited = run_until_done(io, rest::edit_message(*rest, "20", "1001", "second, edited"));
  ASSERT_TRUE(edited) << edited.error().chain();
  ASSERT_TRUE(edited->message) << edited->message.error().chain();
  EXPECT_EQ(edited->message->content, "second, edited");
  EXPECT_TRUE(run_until_done(io, rest::delete_message(*rest, "20", "1001")));
  // A second delete of the same id must fail with 404 in its outer error, and an edit afterwards
  // fails as well.
  auto again = run_until_done(io, rest::delete_message(*rest, "20", "1001"));
  ASSERT_FALSE(again);
  EXPECT_NE(again.error().outer().find("404"), std::string::npos) << again.error().outer();
  auto gone = run_until_done(io, rest::edit_message(*rest, "20", "1001", "x"));
  EXPECT_FALSE(gone);
  // Of the three seeded messages only the deleted one is gone; the failed calls changed nothing.
  EXPECT_EQ(board.messages("20").size(), 2u);
}

TEST(BoardFile, DescribesServersChannelsAndTheOwnUser) {
  boost::asio::io_context io;
  FakeService service;
  std::vector<std::string> frames;
  // The JSON names the own user, one guild's channels and one channel's messages, and the sink
  // gathers every echoed frame.
  const auto board = board_from_json(service, [&](std::string frame) { frames.push_back(std::move(frame)); },
                                     R"({"me": {"id": "5", "username": "five"},
                                         "guilds": {"2": [{"id": "20", "type": 0, "name": "general"}]},
                                         "channels": {"20": [{"author_id": "7", "author_name": "ann", "content": "hi"}]}})");
  auto tls = net::TlsContext::with_roots(service.ca_pem());
  ASSERT_TRUE(tls);
  auto rest = rest::Rest::create("tok", {service.origin() + "/api/v10", *tls, {}, {}, {}});
  ASSERT_TRUE(rest);
  auto channels = run_until_done(io, rest::guild_channels(*rest, "2"));
  ASSERT_TRUE(channels) << channels.error().chain();
  EXPECT_EQ(channels->at(0).name, std::optional<std::string>("general"));
  auto latest = run_until_done(io, rest::messages(*rest, "20", 50));
  ASSERT_TRUE(latest) << latest.error().chain();
  EXPECT_EQ(latest->at(0).author.username, "ann");
  auto sent = run_until_done(io, rest::send_message(*rest, "20", "yo", "1", std::nullopt));
  ASSERT_TRUE(sent && sent->message) << (sent ? sent->message.error() : sent.error()).chain();
  // The sent message's author is the "me" user from the JSON, not one of the channel's authors.
  EXPECT_EQ(sent->message->author.id, "5");
  EXPECT_EQ(frames.size(), 1u);
  // A message without author fields makes board_from_json throw rather than return a board.
  EXPECT_ANY_THROW(board_from_json(service, {}, R"({"channels": {"21": [{"content": "no author"}]}})"));
}

// The PNG's width and height, from its header chunk.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::vector<std::uint8_t>& png) {
  // Width and height are the big-endian 32-bit fields at bytes 16 and 20, after the 8-byte PNG
  // signature and the IHDR chunk's length and type.
  const auto at = [&](std::size_t i) {
    return std::uint32_t{png.at(i)} << 24 | std::uint32_t{png.at(i + 1)} << 16 | std::uint32_t{png.at(i + 2)} << 8 | png.at(i + 3);
  };
  return {at(16), at(20)};
}

TEST(BoardFile, ServesTheAttachedPicturesAtTheAddressesItsMessagesGive) {
  boost::asio::io_context io;
  FakeService service;
  // One message with two attachments of declared sizes and one with none; they are listed oldest
  // first, so the newest-first page puts the attachments at index 1.
  const auto board = board_from_json(service, {}, R"({"channels": {"20": [
      {"author_id": "7", "author_name": "ann", "content": "two",
       "attachments": [{"filename": "a.png", "width": 64, "height": 48}, {"filename": "b.png", "width": 48, "height": 48}]},
      {"author_id": "8", "author_name": "bob", "content": "none"}]}})");
  auto tls = net::TlsContext::with_roots(service.ca_pem());
  ASSERT_TRUE(tls);
  auto rest = rest::Rest::create("tok", {service.origin() + "/api/v10", *tls, {}, {}, {}});
  ASSERT_TRUE(rest);
  auto latest = run_until_done(io, rest::messages(*rest, "20", 50));
  ASSERT_TRUE(latest) << latest.error().chain();
  ASSERT_EQ(latest->size(), 2u);
  EXPECT_TRUE(latest->at(0).attachments.empty());
  const auto& attachments = latest->at(1).attachments;
  ASSERT_EQ(attachments.size(), 2u);
  std::vector<std::uint8_t> first;
  // Each attachment is checked against its expected name and width, then downloaded, and its
  // served length and PNG header are compared with what the message declares.
  for (const auto& [attachment, filename, width, height] :
       {std::tuple{attachments[0], "a.png", 64u, 48u}, std::tuple{attachments[1], "b.png", 48u, 48u}}) {
    EXPECT_EQ(attachment.filename, filename);
    EXPECT_TRUE(attachment.is_image());
    EXPECT_EQ(attachment.url, service.origin() + "/files/" + filename);
    EXPECT_EQ(attachment.width, width);
    auto bytes = run_until_done(io, rest->download_bytes(attachment.url));
    ASSERT_TRUE(bytes) << bytes.error().chain();
    EXPECT_EQ(attachment.size, bytes->size());
    EXPECT_EQ(png_size(*bytes), std::pair(width, height));
    if (first.empty()) first = *bytes;
  }
  // Pictures of one size still differ, as a channel's photos do.
  auto second = run_until_done(io, rest->download_bytes(attachments[1].url));
  ASSERT_TRUE(second);
  EXPECT_NE(first, *second);
}

TEST(BoardFile, ReadyListsTheOwnUserAndEveryServerWithItsChannelsAndAuthorsOnce) {
  const auto ready = boost::json::parse(ready_from_json(R"({"me": {"id": "5", "username": "five"},
      "guilds": {"2": [{"id": "20", "type": 0, "name": "general"}, {"id": "21", "type": 0, "name": "quiet"}],
                 "3": [{"id": "30", "type": 0, "name": "other"}]},
      "channels": {"20": [{"author_id": "7", "author_name": "ann", "content": "a"},
                          {"author_id": "8", "author_name": "bob", "content": "b"},
                          {"author_id": "7", "author_name": "ann", "content": "c"}]}})")).as_object();
  EXPECT_EQ(ready.at("user").at("id"), "5");
  EXPECT_TRUE(ready.at("session_id").is_string());
  const auto& guilds = ready.at("guilds").as_array();
  // Both guilds appear, in the order given.
  ASSERT_EQ(guilds.size(), 2u);
  EXPECT_EQ(guilds[0].at("id"), "2");
  EXPECT_EQ(guilds[0].at("channels").as_array().size(), 2u);
  // Members are the distinct authors in guild 2's channels, in first-seen order, so ann's second
  // message adds no entry.
  EXPECT_EQ(boost::json::serialize(guilds[0].at("members")),
            R"([{"user":{"id":"7","username":"ann"}},{"user":{"id":"8","username":"bob"}}])");
  EXPECT_EQ(guilds[1].at("id"), "3");
  // Guild 3's only channel has no messages, so its member list is empty.
  EXPECT_TRUE(guilds[1].at("members").as_array().empty());
}

}  // namespace
}  // namespace kestrel::fake
