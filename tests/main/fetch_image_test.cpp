#include "main/fetch_image.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "main/session_fixture.hpp"
#include "rest/fake_transport.hpp"

namespace kestrel::main {
namespace {

using rest::testing::Canned;
using rest::testing::ScriptedTransport;

constexpr const char* url = "https://cdn.example/attachments/1/a.png";

// A session whose requests go to a script, and the loop queue's receiving end.
struct FetchImageArm : ::testing::Test {
  FetchImageArm() {
    s.session.rest = rest::Rest::create("secret.token", {.base_url = {}, .tls = {}, .transport = transport.transport(),
                                                         .sleep = {}, .now = {}})
                         .value();
  }

  void start(std::string address) {
    const TaskStarter tasks{s.session.rest, loop.first, s.session.account.user_id, io.get_executor()};
    start_image_fetch(s.app(), tasks, std::move(address));
  }

  // Runs the arm and every task it started; returns the events they sent.
  std::vector<AppEvent::ImageBytes> fetch(std::string address) {
    start(std::move(address));
    io.restart();
    io.run();
    std::vector<AppEvent::ImageBytes> out;
    while (auto event = loop.second.try_recv()) {
      auto& session_event = std::get<LoopEvent::Session>(event->kind);
      EXPECT_EQ(session_event.key, "me");
      out.push_back(std::get<AppEvent::ImageBytes>(std::move(session_event.event.kind)));
    }
    return out;
  }

  ScriptedTransport transport;
  testing::SessionFixture s;
  boost::asio::io_context io;
  std::pair<LoopTx, LoopRx> loop = async::make_queue<LoopEvent>();
};

TEST_F(FetchImageArm, ANewAddressIsMarkedLoadingAndDownloadedWithoutTheToken) {
  transport.script = {Canned{200, {}, "\x89PNG bytes"}};
  start(url);
  EXPECT_EQ(s.app().images.at(url), app::ImageEntry(app::ImageEntry::Loading{})) << "marked before the task runs";
  io.run();
  ASSERT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(transport.sent[0].method, "GET");
  EXPECT_EQ(transport.sent[0].url, url);
  EXPECT_FALSE(net::find_header(transport.sent[0].headers, "authorization"));
  auto event = loop.second.try_recv();
  ASSERT_TRUE(event);
  auto& bytes = std::get<AppEvent::ImageBytes>(std::get<LoopEvent::Session>(event->kind).event.kind);
  EXPECT_EQ(bytes.url, url);
  ASSERT_TRUE(bytes.result);
  EXPECT_EQ(std::string(bytes.result->begin(), bytes.result->end()), "\x89PNG bytes");
}

TEST_F(FetchImageArm, AnAddressTheStoreHoldsAsksForNothing) {
  const app::ImageEntry entries[] = {app::ImageEntry::Loading{}, app::ImageEntry::Failed{"decode: bad"},
                                     app::ImageEntry::Ready{image::Image{1, 1, {1, 2, 3, 255}}}};
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.kind.index());
    s.app().images.insert_or_assign(url, entry);
    EXPECT_TRUE(fetch(url).empty());
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_EQ(s.app().images.at(url), entry);
  }
}

TEST_F(FetchImageArm, A404FailsAfterOneRequestAndStaysFailed) {
  transport.script = {Canned{404, {}, "not here"}};
  auto events = fetch(url);
  ASSERT_EQ(events.size(), 1u);
  ASSERT_FALSE(events[0].result);
  EXPECT_EQ(events[0].result.error().chain(),
            "HTTP status client error (404 Not Found) for url (" + std::string(url) + ")");
  s.apply(std::move(events[0]));
  EXPECT_EQ(s.app().images.at(url),
            app::ImageEntry(app::ImageEntry::Failed{"HTTP status client error (404 Not Found) for url (" +
                                                    std::string(url) + ")"}));
  // The next image pass asks again; nothing goes out.
  EXPECT_TRUE(fetch(url).empty());
  EXPECT_EQ(transport.sent.size(), 1u);
}

TEST_F(FetchImageArm, AnAddressThatIsNotHttpsFailsWithoutTraffic) {
  for (const char* address : {"http://cdn.example/a.png", "https:///a.png", "a.png"}) {
    SCOPED_TRACE(address);
    auto events = fetch(address);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_FALSE(events[0].result);
    EXPECT_EQ(events[0].result.error().chain(), "builder error") << "only the outermost message travels";
  }
  EXPECT_TRUE(transport.sent.empty());
}

}  // namespace
}  // namespace kestrel::main
