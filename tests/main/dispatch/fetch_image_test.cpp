/*
 * Tests start_image_fetch, which marks an image address as loading in the App. It then starts a
 * task that downloads and decodes the image and sends an ImageDecoded event to the loop queue
 * inside a session event. FetchImageArm builds a session whose REST client sends to a scripted
 * transport, starts fetches with a TaskStarter on a local io_context, and drains events from the
 * queue's receiving end. Cases cover the decode size for each use, the viewer's separate picture
 * slot, skipping stored addresses, refusing declared sizes past the limits, waiting for picture
 * room, and addresses that are not https.
 */
#include "main/dispatch/fetch_image.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "image/sample_images.hpp"
#include "main/dispatch/picture_room.hpp"
#include "main/shared/session_fixture.hpp"
#include "support/data_file.hpp"
#include "rest/fake_transport.hpp"

namespace kestrel::main {
namespace {

using rest::testing::Canned;
using rest::testing::ScriptedTransport;

constexpr const char* url = "https://cdn.example/attachments/1/a.png";

// Turns encoded image bytes into the string body a Canned answer takes.
std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A session whose requests go to a script, and the loop queue's receiving end.
struct FetchImageArm : ::testing::Test {
  FetchImageArm() {
    // Only the transport is set; value() throws if creation fails.
    s.session.rest = rest::Rest::create("secret.token", {.base_url = {}, .tls = {}, .transport = transport.transport(),
                                                         .sleep = {}, .now = {}})
                         .value();
  }

  void start(std::string address, app::ImageUse use = app::ImageUse::Inline, app::DeclaredPicture declared = {}) {
    // Built from the session's REST client, the queue's sending end, the account's user id and the
    // local executor.
    const TaskStarter tasks{s.session.rest, loop.first, s.session.account.user_id, io.get_executor()};
    start_image_fetch(s.app(), tasks, {std::move(address), use, declared});
  }

  // Runs the arm and every task it started; returns the events they sent.
  std::vector<AppEvent::ImageDecoded> fetch(std::string address, app::ImageUse use = app::ImageUse::Inline) {
    start(std::move(address), use);
    // restart is needed because an earlier run() returned once out of work; without it this run()
    // would do nothing.
    io.restart();
    io.run();
    std::vector<AppEvent::ImageDecoded> out;
    // Every queued event must be a session event for the key "me".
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
  // The Loading entry is written at start, before the io_context runs the task.
  EXPECT_EQ(s.app().images.at(url), app::ImageEntry(app::ImageEntry::Loading{})) << "marked before the task runs";
  io.run();
  ASSERT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(transport.sent[0].method, "GET");
  EXPECT_EQ(transport.sent[0].url, url);
  // The image download carries no authorization header.
  EXPECT_FALSE(net::find_header(transport.sent[0].headers, "authorization"));
  auto event = loop.second.try_recv();
  ASSERT_TRUE(event);
  auto& decoded = std::get<AppEvent::ImageDecoded>(std::get<LoopEvent::Session>(event->kind).event.kind);
  EXPECT_EQ(decoded.url, url);
  ASSERT_TRUE(decoded.result) << decoded.result.error().chain();
  // Equality with the encoded picture shows the task decoded the body.
  EXPECT_EQ(*decoded.result, picture) << "decoded in the task";
}

TEST_F(FetchImageArm, PicturesAreDecodedInTheTaskAtMostAtTheSizeTheirUseDraws) {
  using app::ImageUse;
  const std::string photo = as_text(image::samples::png_file(image::samples::solid(1280, 720, {1, 2, 3})));
  const std::string tall = as_text(image::samples::jpeg_file(image::samples::solid(300, 5000, {1, 2, 3})));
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
    // Clearing both slots makes each case fetch anew instead of finding the last case's entry.
    s.app().images.clear();
    s.app().viewer_picture.reset();
    transport.script = {Canned{200, {}, c.body}};
    auto events = fetch(url, c.use);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].use, c.use);
    // Failure cases check only the error chain.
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
  // The store already holds a 1x1 ready picture for the address.
  const app::ImageEntry small = app::ImageEntry::Ready{image::Image{1, 1, {1, 2, 3, 255}}};
  s.app().images.insert_or_assign(url, small);
  transport.script = {Canned{200, {}, as_text(image::samples::png_file(picture))}};
  start(url, app::ImageUse::Viewer);
  // A viewer fetch writes viewer_picture, not the store.
  EXPECT_EQ(s.app().viewer_picture, (app::ViewerPicture{url, app::ImageEntry::Loading{}})) << "marked at once";
  // A second viewer fetch for the address still loading asks nothing.
  start(url, app::ImageUse::Viewer);
  io.run();
  EXPECT_EQ(transport.sent.size(), 1u) << "asked once, though the store holds its small picture";
  auto event = loop.second.try_recv();
  ASSERT_TRUE(event);
  auto decoded = std::get<AppEvent::ImageDecoded>(std::get<LoopEvent::Session>(event->kind).event.kind);
  EXPECT_FALSE(loop.second.try_recv());

  // Copied so the same answer can be applied again later.
  AppEvent::ImageDecoded late = decoded;
  s.apply(std::move(decoded));
  EXPECT_EQ(s.app().viewer_picture, (app::ViewerPicture{url, app::ImageEntry::Ready{picture}}));
  EXPECT_EQ(s.app().images.at(url), small) << "the store keeps its own";

  // A picture that comes after the viewer moved on is dropped.
  s.app().viewer_picture = app::ViewerPicture{"https://cdn.example/attachments/1/b.png", app::ImageEntry::Loading{}};
  // viewer_picture now shows another address, so this answer is dropped and the slot stays
  // Loading.
  s.apply(std::move(late));
  EXPECT_EQ(s.app().viewer_picture->entry, app::ImageEntry(app::ImageEntry::Loading{}));
  s.app().viewer_picture.reset();
  // With no viewer picture at all, a viewer answer does not create one.
  s.apply(AppEvent::ImageDecoded{url, picture, app::ImageUse::Viewer});
  EXPECT_FALSE(s.app().viewer_picture);
}

TEST_F(FetchImageArm, AnAddressTheStoreHoldsAsksForNothing) {
  const app::ImageEntry entries[] = {app::ImageEntry::Loading{}, app::ImageEntry::Failed{"decode: bad"},
                                     app::ImageEntry::Ready{image::Image{1, 1, {1, 2, 3, 255}}}};
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.kind.index());
    s.app().images.insert_or_assign(url, entry);
    // For each kind of stored entry, Loading, Failed or Ready, nothing is asked and the entry is
    // left as it was.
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
  // Applying the failure stores a Failed entry with the same chain text.
  s.apply(std::move(events[0]));
  EXPECT_EQ(s.app().images.at(url),
            app::ImageEntry(app::ImageEntry::Failed{"HTTP status client error (404 Not Found) for url (" +
                                                    std::string(url) + ")"}));
  // The next image pass asks again; nothing goes out.
  EXPECT_TRUE(fetch(url).empty());
  EXPECT_EQ(transport.sent.size(), 1u);
}

// What a record declares past what the download or the decoder takes is refused as the
// decoder would refuse the file, before anything is downloaded.
TEST_F(FetchImageArm, PicturesDeclaredPastTheLimitsAreRefusedWithoutADownload) {
  const std::uint64_t limit = rest::Rest::download_limit;
  const struct {
    const char* name;
    app::DeclaredPicture declared;
    bool refused;
  } cases[] = {
      {"nothing declared", {}, false},
      {"a photo", {1280, 720, 300'000}, false},
      {"the largest download", {std::nullopt, std::nullopt, limit}, false},
      {"a byte past the largest download", {std::nullopt, std::nullopt, limit + 1}, true},
      {"exactly 64 megapixels", {16384, 4096, 1000}, false},
      {"past 64 megapixels", {8193, 8192, 1000}, true},
      {"one side past 16384", {16385, 1, 1000}, true},
      {"a width without its height", {60000, std::nullopt, 1000}, false},
  };
  const std::string body = as_text(image::samples::png_file(image::samples::solid(3, 2, {10, 20, 30})));
  for (const auto& c : cases) {
    for (const app::ImageUse use : {app::ImageUse::Inline, app::ImageUse::Viewer}) {
      SCOPED_TRACE(::testing::Message() << c.name << (use == app::ImageUse::Viewer ? " in the viewer" : ""));
      s.app().images.clear();
      s.app().viewer_picture.reset();
      transport.sent.clear();
      transport.script = {Canned{200, {}, body}};
      start(url, use, c.declared);
      // The reference is taken right after start; a viewer fetch must have created viewer_picture
      // by then.
      const app::ImageEntry& entry = use == app::ImageUse::Viewer ? s.app().viewer_picture->entry : s.app().images.at(url);
      io.restart();
      io.run();
      // Drops this case's events so the queue is empty for the next one.
      while (loop.second.try_recv()) {
      }
      if (c.refused) {
        EXPECT_EQ(entry, app::ImageEntry(app::ImageEntry::Failed{"image too large"}));
        EXPECT_TRUE(transport.sent.empty());
      } else {
        // The answer is never applied here, so a fetch that went out leaves its entry Loading.
        EXPECT_EQ(entry, app::ImageEntry(app::ImageEntry::Loading{}));
        EXPECT_EQ(transport.sent.size(), 1u);
      }
    }
  }
}

// Requests that wait until the test lets them answer, each with a small picture.
struct HeldTransport {
  explicit HeldTransport(boost::asio::io_context& io) : io(io) {}
  rest::Transport transport() {
    // The transport captures this, so HeldTransport must outlive the REST client.
    return [this](net::Request request) { return serve(this, std::move(request)); };
  }
  void answer_one() {
    // Cancelling ends async_wait with an error that as_tuple returns instead of throwing, so serve
    // goes on to answer.
    held.front()->cancel();
    held.erase(held.begin());
  }

  boost::asio::io_context& io;
  std::vector<std::unique_ptr<boost::asio::steady_timer>> held;
  std::string body = std::string(as_text(image::samples::png_file(image::samples::solid(3, 2, {10, 20, 30}))));

 private:
  static async::awaitable<Result<net::Response>> serve(HeldTransport* self, net::Request request) {
    // Each timer sits in its own unique_ptr, so its address stays fixed when the vector grows.
    auto& timer = *self->held.emplace_back(std::make_unique<boost::asio::steady_timer>(self->io));
    timer.expires_at(boost::asio::steady_timer::time_point::max());
    (void)co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
    co_return net::Response::with_body(200, {}, request.url, self->body);
  }
};

TEST(FetchImageRoom, DownloadsWaitForRoomRatherThanHoldBytesForTheDecoder) {
  boost::asio::io_context io;
  HeldTransport transport(io);
  testing::SessionFixture s;
  s.session.rest = rest::Rest::create("secret.token", {.base_url = {}, .tls = {}, .transport = transport.transport(),
                                                       .sleep = {}, .now = {}})
                       .value();
  auto loop = async::make_queue<LoopEvent>();
  const TaskStarter tasks{s.session.rest, loop.first, s.session.account.user_id, io.get_executor()};
  // Twenty pictures of 10 MiB each: six fit in the room at once.
  constexpr std::uint64_t size = std::uint64_t{10} << 20;
  for (int i = 0; i < 20; ++i)
    start_image_fetch(s.app(), tasks, {"https://cdn.example/" + std::to_string(i) + ".png", app::ImageUse::Inline,
                                       {std::nullopt, std::nullopt, size}});
  // poll runs ready handlers without blocking and returns with the admitted requests waiting on
  // their timers.
  io.poll();
  EXPECT_EQ(transport.held.size(), picture_room_bytes / size);
  std::size_t decoded = 0;
  while (!transport.held.empty()) {
    transport.answer_one();
    // The decode threads answer from their own threads: wait for the picture they were given.
    while (!loop.second.try_recv())
      if (io.run_one() == 0) io.restart();
    ++decoded;
    io.poll();
    // Waiting requests never exceed what the room holds at 10 MiB each.
    EXPECT_LE(transport.held.size(), picture_room_bytes / size);
  }
  EXPECT_EQ(decoded, 20u) << "every picture came in the end";
}

TEST_F(FetchImageArm, AnAddressThatIsNotHttpsFailsWithoutTraffic) {
  // A plain http address, an https address with no host and a relative name all fail the same way.
  for (const char* address : {"http://cdn.example/a.png", "https:///a.png", "a.png"}) {
    SCOPED_TRACE(address);
    auto events = fetch(address);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_FALSE(events[0].result);
    EXPECT_EQ(events[0].result.error().chain(), "builder error") << "only the outermost message travels";
  }
  // None of the three reached the transport.
  EXPECT_TRUE(transport.sent.empty());
}

}  // namespace
}  // namespace kestrel::main
