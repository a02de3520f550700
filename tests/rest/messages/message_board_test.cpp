#include <gtest/gtest.h>

#include <mutex>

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
    board.add_channel("20", {{"7", "ann", "first"}, {"7", "ann", "second"}, {"8", "bob", "third"}});
    auto tls = net::TlsContext::with_roots(service.ca_pem());
    EXPECT_TRUE(tls);
    auto made = rest::Rest::create("tok", {service.origin() + "/api/v10", *tls, {}, {}, {}});
    EXPECT_TRUE(made);
    rest.emplace(*made);
  }
  std::vector<std::string> echoed() {
    std::lock_guard lock(mutex);
    return frames;
  }

  boost::asio::io_context io;
  FakeService service;
  std::mutex mutex;
  std::vector<std::string> frames;
  MessageBoard board{service, [this](std::string frame) {
                       std::lock_guard lock(mutex);
                       frames.push_back(std::move(frame));
                     }};
  std::optional<rest::Rest> rest;
};

TEST_F(Board, PagesComeNewestFirstAndOlderPagesStopBeforeTheId) {
  auto latest = run_until_done(io, rest::messages(*rest, "20", 2));
  ASSERT_TRUE(latest) << latest.error().chain();
  ASSERT_EQ(latest->size(), 2u);
  EXPECT_EQ(latest->at(0).content, "third");
  EXPECT_EQ(latest->at(1).content, "second");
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
  ASSERT_TRUE(sent) << sent.error().chain();
  EXPECT_EQ(sent->content, "hello");
  EXPECT_EQ(sent->nonce_str(), "c0ffee");
  EXPECT_EQ(board.messages("20").size(), 4u);
  const auto frames = echoed();
  ASSERT_EQ(frames.size(), 1u);
  const auto frame = boost::json::parse(frames[0]).as_object();
  EXPECT_EQ(frame.at("op").to_number<int>(), 0);
  EXPECT_EQ(std::string(frame.at("t").as_string()), "MESSAGE_CREATE");
  EXPECT_EQ(std::string(frame.at("d").at("id").as_string()), sent->id);
  EXPECT_EQ(std::string(frame.at("d").at("nonce").as_string()), "c0ffee");
  const auto posts = service.requests();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body, rest::send_message_body("hello", "c0ffee", rest::ReplyTarget{"20", "1000"}));
}

TEST_F(Board, EditsAndDeletesFindTheMessageOnce) {
  auto edited = run_until_done(io, rest::edit_message(*rest, "20", "1001", "second, edited"));
  ASSERT_TRUE(edited) << edited.error().chain();
  EXPECT_EQ(edited->content, "second, edited");
  EXPECT_TRUE(run_until_done(io, rest::delete_message(*rest, "20", "1001")));
  auto again = run_until_done(io, rest::delete_message(*rest, "20", "1001"));
  ASSERT_FALSE(again);
  EXPECT_NE(again.error().outer().find("404"), std::string::npos) << again.error().outer();
  auto gone = run_until_done(io, rest::edit_message(*rest, "20", "1001", "x"));
  EXPECT_FALSE(gone);
  EXPECT_EQ(board.messages("20").size(), 2u);
}

TEST(BoardFile, DescribesServersChannelsAndTheOwnUser) {
  boost::asio::io_context io;
  FakeService service;
  std::vector<std::string> frames;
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
  ASSERT_TRUE(sent) << sent.error().chain();
  EXPECT_EQ(sent->author.id, "5");
  EXPECT_EQ(frames.size(), 1u);
  EXPECT_ANY_THROW(board_from_json(service, {}, R"({"channels": {"21": [{"content": "no author"}]}})"));
}

}  // namespace
}  // namespace kestrel::fake
