#include "main/fetch_image.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "image/sample_images.hpp"
#include "main/session_fixture.hpp"
#include "support/data_file.hpp"
#include "rest/fake_transport.hpp"

namespace kestrel::main {
namespace {

using rest::testing::Canned;
using rest::testing::ScriptedTransport;

constexpr const char* url = "https://cdn.example/attachments/1/a.png";

std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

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
  std::vector<AppEvent::ImageDecoded> fetch(std::string address) {
    start(std::move(address));
    io.restart();
    io.run();
    std::vector<AppEvent::ImageDecoded> out;
    while (auto event = loop.second.try_recv()) {
      auto& session_event = std::get<LoopEvent::Session>(event->kind);
      EXPECT_EQ(session_event.key, "me");
      out.push_back(std::get<AppEvent::ImageDecoded>(std::move(session_event.event.kind)));
    }
    return out;
  }

  ScriptedTransport transport;
  testing::SessionFixture s;
  boost::asio::io_context io;
  std::pair<LoopTx, LoopRx> loop = async::make_queue<LoopEvent>();
};

TEST_F(FetchImageArm, ANewAddressIsMarkedLoadingAndDownloadedWithoutTheToken) {
  const image::Image picture = image::samples::solid(3, 2, {10, 20, 30});
  transport.script = {Canned{200, {}, as_text(image::samples::png_file(picture))}};
  start(url);
  EXPECT_EQ(s.app().images.at(url), app::ImageEntry(app::ImageEntry::Loading{})) << "marked before the task runs";
  io.run();
  ASSERT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(transport.sent[0].method, "GET");
  EXPECT_EQ(transport.sent[0].url, url);
  EXPECT_FALSE(net::find_header(transport.sent[0].headers, "authorization"));
  auto event = loop.second.try_recv();
  ASSERT_TRUE(event);
  auto& decoded = std::get<AppEvent::ImageDecoded>(std::get<LoopEvent::Session>(event->kind).event.kind);
  EXPECT_EQ(decoded.url, url);
  ASSERT_TRUE(decoded.result) << decoded.result.error().chain();
  EXPECT_EQ(*decoded.result, picture) << "decoded in the task";
}

TEST_F(FetchImageArm, PicturesAreDecodedInTheTaskAndKeepAtMostTheScreensSize) {
  const struct {
    const char* name;
    std::string body;
    std::uint32_t width, height;  // 0: a failure
    const char* failure;
  } cases[] = {
      {"wide PNG", as_text(image::samples::png_file(image::samples::solid(4100, 10, {1, 2, 3}))), 2048, 5, ""},
      {"tall JPEG", as_text(image::samples::jpeg_file(image::samples::solid(300, 5000, {1, 2, 3}))), 123, 2048, ""},
      {"HTML", "<!doctype html><p>not found", 0, 0, "decode: unsupported image format"},
      {"huge header", as_text(image::samples::png_header(60000, 60000)), 0, 0, "decode: image too large"},
      {"fuzzed JPEG", kestrel::test_files::data_text("image/data/jpeg_huffman_overflow_segv.jpg"), 0, 0,
       "decode: corrupt JPEG image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.app().images.clear();
    transport.script = {Canned{200, {}, c.body}};
    auto events = fetch(url);
    ASSERT_EQ(events.size(), 1u);
    if (c.width == 0) {
      ASSERT_FALSE(events[0].result);
      EXPECT_EQ(events[0].result.error().chain(), c.failure);
      continue;
    }
    ASSERT_TRUE(events[0].result) << events[0].result.error().chain();
    EXPECT_EQ(events[0].result->width, c.width);
    EXPECT_EQ(events[0].result->height, c.height);
  }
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
