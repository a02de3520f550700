/*
 * Tests the arm that fetches a picture for an address. `start_image_fetch` marks the store entry,
 * or the viewer's picture, as loading and starts a task through `TaskStarter`. The task downloads
 * over the session's REST client, decodes, and sends one `ImageDecoded` event on the loop queue
 * under the account's key. The fixture routes that client to a scripted transport, runs the
 * io_context until the tasks finish and drains the queue. Some tests then apply the event to the
 * session to see how the store and the viewer take it.
 */
#include "main/dispatch/fetch_image.hpp"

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

// An https address with a host, so it passes the address check that the last test shows failing
// for other forms.
constexpr const char* url = "https://cdn.example/attachments/1/a.png";

// Canned bodies are text, so sample files made as bytes are turned into a string byte for byte.
std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A session whose requests go to a script, and the loop queue's receiving end.
struct FetchImageArm : ::testing::Test {
  FetchImageArm() {
    // The session's REST client is replaced so every request it makes lands in `transport`, where
    // tests read what went out.
    s.session.rest = rest::Rest::create("secret.token", {.base_url = {}, .tls = {}, .transport = transport.transport(),
                                                         .sleep = {}, .now = {}})
                         .value();
  }

  void start(std::string address, app::ImageUse use = app::ImageUse::Inline) {
    // `start` only starts the task and never runs `io`, so a test can look at the marking the arm
    // made before any request goes out.
    const TaskStarter tasks{s.session.rest, loop.first, s.session.account.user_id, io.get_executor()};
    start_image_fetch(s.app(), tasks, {std::move(address), use});
  }

  // Runs the arm and every task it started; returns the events they sent.
  std::vector<AppEvent::ImageDecoded> fetch(std::string address, app::ImageUse use = app::ImageUse::Inline) {
    start(std::move(address), use);
    // A previous `run` leaves the context stopped, and without `restart` this `run` would return
    // at once and nothing would be fetched.
    io.restart();
    io.run();
    std::vector<AppEvent::ImageDecoded> out;
    // Drains without waiting; `std::get` throws on any event that is not a session `ImageDecoded`,
    // which fails the test.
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
  // The CDN download goes without the account token, though the client was made with one.
  EXPECT_FALSE(net::find_header(transport.sent[0].headers, "authorization"));
  auto event = loop.second.try_recv();
  ASSERT_TRUE(event);
  auto& decoded = std::get<AppEvent::ImageDecoded>(std::get<LoopEvent::Session>(event->kind).event.kind);
  EXPECT_EQ(decoded.url, url);
  ASSERT_TRUE(decoded.result) << decoded.result.error().chain();
  EXPECT_EQ(*decoded.result, picture) << "decoded in the task";
}

TEST_F(FetchImageArm, PicturesAreDecodedInTheTaskAtMostAtTheSizeTheirUseDraws) {
  using app::ImageUse;
  const std::string photo = as_text(image::samples::png_file(image::samples::solid(1280, 720, {1, 2, 3})));
  const std::string tall = as_text(image::samples::jpeg_file(image::samples::solid(300, 5000, {1, 2, 3})));
  // Each decoded size keeps the aspect ratio, rounded: a 1280×720 photo in the list is capped at
  // 160 high, so 1280·160/720 = 284.4 gives 284. A 4100×10 PNG in the viewer is capped at 2048
  // wide, so 10·2048/4100 = 5. A 300×5000 JPEG gives 300·2048/5000 = 122.9, which is 123, in the
  // viewer and 9.6, which is 10, in the list.
  const struct {
    const char* name;
    std::string body;
    ImageUse use;
    std::uint32_t width, height;  // 0: a failure
    const char* failure;
  } cases[] = {
      // The message list's picture rows are 8 cells of 20 pixels high.
      {"photo in the message list", photo, ImageUse::Inline, 284, 160, ""},
      {"photo in the viewer", photo, ImageUse::Viewer, 1280, 720, ""},
      {"wide PNG", as_text(image::samples::png_file(image::samples::solid(4100, 10, {1, 2, 3}))), ImageUse::Viewer,
       2048, 5, ""},
      {"tall JPEG in the viewer", tall, ImageUse::Viewer, 123, 2048, ""},
      {"tall JPEG in the message list", tall, ImageUse::Inline, 10, 160, ""},
      {"HTML", "<!doctype html><p>not found", ImageUse::Inline, 0, 0, "decode: unsupported image format"},
      {"huge header", as_text(image::samples::png_header(60000, 60000)), ImageUse::Viewer, 0, 0,
       "decode: image too large"},
      {"fuzzed JPEG", kestrel::test_files::data_text("image/data/jpeg_huffman_overflow_segv.jpg"), ImageUse::Inline, 0,
       0, "decode: corrupt JPEG image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this reset, an entry left by the previous case would make the arm skip the fetch, as
    // the store test below shows.
    s.app().images.clear();
    s.app().viewer_picture.reset();
    transport.script = {Canned{200, {}, c.body}};
    auto events = fetch(url, c.use);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].use, c.use);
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

TEST_F(FetchImageArm, TheViewersPictureIsHeldApartFromTheStoreAndOnlyForTheAddressItShows) {
  const image::Image picture = image::samples::solid(3, 2, {10, 20, 30});
  const app::ImageEntry small = app::ImageEntry::Ready{image::Image{1, 1, {1, 2, 3, 255}}};
  s.app().images.insert_or_assign(url, small);
  transport.script = {Canned{200, {}, as_text(image::samples::png_file(picture))}};
  start(url, app::ImageUse::Viewer);
  EXPECT_EQ(s.app().viewer_picture, (app::ViewerPicture{url, app::ImageEntry::Loading{}})) << "marked at once";
  // A second start while the viewer already loads this address sends no second request, even
  // though the store holds an entry too.
  start(url, app::ImageUse::Viewer);
  io.run();
  EXPECT_EQ(transport.sent.size(), 1u) << "asked once, though the store holds its small picture";
  auto event = loop.second.try_recv();
  ASSERT_TRUE(event);
  auto decoded = std::get<AppEvent::ImageDecoded>(std::get<LoopEvent::Session>(event->kind).event.kind);
  EXPECT_FALSE(loop.second.try_recv());

  // A copy kept to apply once the viewer has moved to another address.
  AppEvent::ImageDecoded late = decoded;
  s.apply(std::move(decoded));
  EXPECT_EQ(s.app().viewer_picture, (app::ViewerPicture{url, app::ImageEntry::Ready{picture}}));
  EXPECT_EQ(s.app().images.at(url), small) << "the store keeps its own";

  // A picture that comes after the viewer moved on is dropped.
  s.app().viewer_picture = app::ViewerPicture{"https://cdn.example/attachments/1/b.png", app::ImageEntry::Loading{}};
  s.apply(std::move(late));
  EXPECT_EQ(s.app().viewer_picture->entry, app::ImageEntry(app::ImageEntry::Loading{}));
  s.app().viewer_picture.reset();
  // With no viewer picture at all, a viewer result is dropped rather than opening one.
  s.apply(AppEvent::ImageDecoded{url, picture, app::ImageUse::Viewer});
  EXPECT_FALSE(s.app().viewer_picture);
}

TEST_F(FetchImageArm, AnAddressTheStoreHoldsAsksForNothing) {
  const app::ImageEntry entries[] = {app::ImageEntry::Loading{}, app::ImageEntry::Failed{"decode: bad"},
                                     app::ImageEntry::Ready{image::Image{1, 1, {1, 2, 3, 255}}}};
  for (const auto& entry : entries) {
    // The variant index names the entry kind in a failure message.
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
  // The failure is stored as the error's chain, so a later pass finds the address held and asks
  // for nothing.
  s.apply(std::move(events[0]));
  EXPECT_EQ(s.app().images.at(url),
            app::ImageEntry(app::ImageEntry::Failed{"HTTP status client error (404 Not Found) for url (" +
                                                    std::string(url) + ")"}));
  // The next image pass asks again; nothing goes out.
  EXPECT_TRUE(fetch(url).empty());
  EXPECT_EQ(transport.sent.size(), 1u);
}

TEST_F(FetchImageArm, AnAddressThatIsNotHttpsFailsWithoutTraffic) {
  // A plain http address, an https one with no host, and a bare file name: each fails in the task
  // before any traffic.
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
