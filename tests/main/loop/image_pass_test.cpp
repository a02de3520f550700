/*
 * Tests the image pass that follows each loop pass. pending_image_loads lists the shown channel's
 * pictures that have no store entry. run_image_pass returns the FetchImage actions for the
 * pictures to fetch, and the tests expect it to keep ready entries within a byte budget, dropping
 * the least recently wanted first. The viewer's picture is held apart in viewer_picture. visit
 * plays the loop's part: it selects a row, runs a pass, stores a decoded picture for each fetch,
 * then runs the pass that follows.
 */
#include "main/loop/image_pass.hpp"

#include <algorithm>
#include <functional>
#include <string_view>
#include <variant>

#include <gtest/gtest.h>

#include "app/fixtures.hpp"
#include "image/sample_images.hpp"

namespace kestrel::main {
namespace {

using app::testing::app_with_server;
using app::testing::channel;
using app::testing::message;
using app::testing::user;

// id and filename are copied from url before url is moved from, so all three hold the address.
types::Attachment attachment(std::string url, std::string content_type) {
  types::Attachment a;
  a.id = url;
  a.filename = url;
  a.url = std::move(url);
  a.content_type = std::move(content_type);
  return a;
}

// Server g1 with channel c1 shown; its messages carry a.png, notes.txt, then b.png twice.
app::App shown_channel_with_images() {
  app::App app = app_with_server({channel("c1", 0, 0)});
  auto first = message("m1", "c1", user("u1", "a"));
  first.attachments = {attachment("https://x/a.png", "image/png"), attachment("https://x/notes.txt", "text/plain")};
  auto second = message("m2", "c1", user("u1", "a"));
  second.attachments = {attachment("https://x/b.png", "image/png")};
  auto third = message("m3", "c1", user("u1", "a"));
  third.attachments = {attachment("https://x/b.png", "image/png")};
  app.messages_by_channel["c1"] = {first, second, third};
  return app;
}

TEST(ImagePass, AsksForTheShownChannelsImagesWithoutAnEntry) {
  using V = std::vector<std::string>;
  // Same cases as the store-only check: b.png is expected twice, and any entry, even a failed one,
  // keeps its address from being asked for.
  const std::tuple<const char*, std::function<void(app::App&)>, V> cases[] = {
      {"all new, a repeated address listed twice", [](app::App&) {},
       V{"https://x/a.png", "https://x/b.png", "https://x/b.png"}},
      {"images off", [](app::App& a) { a.settings.images_enabled = false; }, V{}},
      {"no channel selected", [](app::App& a) { a.selected_channel = 7; }, V{}},
      {"messages not loaded", [](app::App& a) { a.messages_by_channel.clear(); }, V{}},
      {"a failed entry is not asked again",
       [](app::App& a) { a.images["https://x/a.png"] = app::ImageEntry::Failed{"decode: bad"}; },
       V{"https://x/b.png", "https://x/b.png"}},
      {"loading and ready entries are left",
       [](app::App& a) {
         a.images["https://x/a.png"] = app::ImageEntry::Loading{};
         a.images["https://x/b.png"] = app::ImageEntry::Ready{};
       },
       V{}},
  };
  for (const auto& [name, change, want] : cases) {
    app::App app = shown_channel_with_images();
    change(app);
    EXPECT_EQ(pending_image_loads(app), want) << name;
  }
}

// Server g1 with channels c1..c4 in sidebar order, each with one message carrying the picture
// https://x/cN.png; the store is empty.
app::App four_channels_with_a_picture_each() {
  std::vector<types::Channel> channels;
  // Channel cN is given position N, so visit's row N − 1 selects it; row 2 shows c3.
  for (int n = 1; n <= 4; ++n) channels.push_back(channel("c" + std::to_string(n), 0, n));
  app::App app = app_with_server(std::move(channels));
  for (int n = 1; n <= 4; ++n) {
    const std::string id = "c" + std::to_string(n);
    auto m = message("m" + id, id, user("u1", "a"));
    m.attachments = {attachment("https://x/" + id + ".png", "image/png")};
    app.messages_by_channel[id] = {m};
  }
  return app;
}

// Taken as what one ready_picture counts against the budget, so budgets below are written as
// multiples of it: 2 * picture_bytes leaves room for two pictures besides the shown one.
constexpr std::size_t picture_bytes = 400;
app::ImageEntry ready_picture() { return app::ImageEntry::Ready{image::samples::solid(10, 10, {1, 2, 3})}; }

// Selects channel row `row` as the loop sees it: a pass, each picture it asks for decoded and
// stored, then the pass that follows the decoded picture's event. Returns what was asked for.
// A fetch of the viewer's own picture reads "<address> viewer".
std::vector<std::string> visit(app::App& app, std::size_t row, std::size_t budget) {
  // Only the row changes; the pass works out the shown channel from it.
  app.selected_channel = row;
  std::vector<std::string> asked;
  for (const app::Action::FetchImage& fetch : run_image_pass(app, budget)) {
    // Viewer fetches are answered into viewer_picture, not the store, and are marked in the result
    // so a test can tell the two uses apart.
    if (fetch.use == app::ImageUse::Viewer) {
      app.viewer_picture = app::ViewerPicture{fetch.url, ready_picture()};
      asked.push_back(fetch.url + " viewer");
    } else {
      app.images.insert_or_assign(fetch.url, ready_picture());
      asked.push_back(fetch.url);
    }
  }
  // Whatever this pass asks for is dropped. By now every fetch of the first pass is stored, and
  // the test reads the store this pass leaves.
  run_image_pass(app, budget);
  return asked;
}

// The store as "c1 ready", "c2 loading", "c3 failed", by address.
std::vector<std::string> store_of(const app::App& app) {
  std::vector<std::string> out;
  for (const auto& [url, entry] : app.images) {
    // An entry neither ready nor failed is counted as loading.
    const char* state = std::holds_alternative<app::ImageEntry::Ready>(entry.kind)    ? " ready"
                        : std::holds_alternative<app::ImageEntry::Failed>(entry.kind) ? " failed"
                                                                                      : " loading";
    out.push_back(url.substr(std::string_view("https://x/").size(), 2) + state);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ImagePass, KeepsTheWantedPicturesAndTheMostRecentlyWantedOthersWithinTheBudget) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::function<void(app::App&)> change;
    std::vector<std::size_t> visits;  // channel rows selected in turn
    std::size_t budget;
    V store;
    V asked;  // by the last visit
  };
  // Worked case two: budget 800 and visits c1, c2, c3, c4. With c4 shown, the two most recent
  // others, c3 and c2, fit, so c1 goes. Case three visits c1, c2, c1, c3, c4: recency becomes c3,
  // c1, c2, so c2 goes. Case four returns to c1 after it went: c1 is asked for again, and c2, now
  // least recent, goes.
  const Case cases[] = {
      {"within the budget nothing goes, and a recent channel asks for nothing", [](app::App&) {}, {0, 1, 2, 1},
       3 * picture_bytes, V{"c1 ready", "c2 ready", "c3 ready"}, V{}},
      {"over the budget the least recently wanted go first", [](app::App&) {}, {0, 1, 2, 3}, 2 * picture_bytes,
       V{"c2 ready", "c3 ready", "c4 ready"}, V{"https://x/c4.png"}},
      {"a picture wanted again is recent again", [](app::App&) {}, {0, 1, 0, 2, 3}, 2 * picture_bytes,
       V{"c1 ready", "c3 ready", "c4 ready"}, V{"https://x/c4.png"}},
      {"coming back to a channel whose picture went asks for it again", [](app::App&) {}, {0, 1, 2, 3, 0},
       2 * picture_bytes, V{"c1 ready", "c3 ready", "c4 ready"}, V{"https://x/c1.png"}},
      {"the shown channel's picture stays above the budget", [](app::App&) {}, {2, 3}, 0, V{"c4 ready"},
       V{"https://x/c4.png"}},
      {"the viewer's shown picture stays above the budget",
       [](app::App& a) {
         a.images["https://x/c2.png"] = ready_picture();
         a.images["https://x/c3.png"] = ready_picture();
         // Budget 0, the viewer on index 1 and channel c1 shown. c1 stays as the shown channel's
         // and c3 as the viewer's, while c2 goes. c3 is also fetched for the viewer, though the
         // store already holds it.
         a.image_viewer = app::ImageViewer{.urls = {"https://x/c2.png", "https://x/c3.png"}, .index = 1, .names = {}, .declared = {}};
       },
       {0}, 0, V{"c1 ready", "c3 ready"}, V{"https://x/c1.png", "https://x/c3.png viewer"}},
      {"loading and failed entries stay, and are not asked for",
       [](app::App& a) {
         // Budget 0, yet the loading and failed entries survive and are not asked for again. Only
         // ready entries are expected to be dropped for the budget.
         a.images["https://x/c2.png"] = app::ImageEntry::Loading{};
         a.images["https://x/c3.png"] = app::ImageEntry::Failed{"decode: bad"};
       },
       {0, 1, 2, 0}, 0, V{"c1 ready", "c2 loading", "c3 failed"}, V{"https://x/c1.png"}},
  };
  for (const Case& c : cases) {
    app::App app = four_channels_with_a_picture_each();
    c.change(app);
    std::vector<std::string> asked;
    // Only the last visit's fetches are compared. Earlier visits only build up the store and its
    // recency.
    for (std::size_t row : c.visits) asked = visit(app, row, c.budget);
    EXPECT_EQ(store_of(app), c.store) << c.name;
    EXPECT_EQ(asked, c.asked) << c.name;
  }
}

TEST(ImagePass, TheViewersOwnPictureIsAskedForOnceAndGoesWhenTheViewerLeavesIt) {
  using V = std::vector<std::string>;
  const std::string c2 = "https://x/c2.png", c3 = "https://x/c3.png";
  struct Case {
    const char* name;
    std::function<void(app::App&)> change;
    std::optional<std::string> kept;  // the address of the viewer's picture after the pass
    V asked;                          // the viewer's fetches
  };
  const auto viewing = [](std::size_t index) {
    // Two addresses, with index choosing the one the viewer shows.
    return app::ImageViewer{.urls = {"https://x/c2.png", "https://x/c3.png"}, .index = index, .names = {}, .declared = {}};
  };
  const Case cases[] = {
      {"opened: its picture is asked for", [&](app::App& a) { a.image_viewer = viewing(0); }, std::nullopt, V{c2}},
      {"an index past the end shows the last", [&](app::App& a) { a.image_viewer = viewing(5); }, std::nullopt,
       V{c3}},
      {"held", [&](app::App& a) {
         a.image_viewer = viewing(0);
         a.viewer_picture = app::ViewerPicture{c2, ready_picture()};
       }, c2, V{}},
      {"on its way", [&](app::App& a) {
         a.image_viewer = viewing(0);
         a.viewer_picture = app::ViewerPicture{c2, app::ImageEntry::Loading{}};
       }, c2, V{}},
      {"moved on: the old one goes and the new one is asked for", [&](app::App& a) {
         a.image_viewer = viewing(1);
         a.viewer_picture = app::ViewerPicture{c2, ready_picture()};
       }, std::nullopt, V{c3}},
      {"closed: it goes", [&](app::App& a) { a.viewer_picture = app::ViewerPicture{c2, ready_picture()}; },
       std::nullopt, V{}},
      {"the store's entry failed: the viewer shows that", [&](app::App& a) {
         a.image_viewer = viewing(0);
         // A failed store entry for the viewed address is expected to stop the viewer's own fetch.
         a.images[c2] = app::ImageEntry::Failed{"404 Not Found"};
       }, std::nullopt, V{}},
      {"images off", [&](app::App& a) {
         a.image_viewer = viewing(0);
         a.settings.images_enabled = false;
       }, std::nullopt, V{}},
  };
  for (const Case& c : cases) {
    app::App app = four_channels_with_a_picture_each();
    c.change(app);
    V asked;
    // Called without a budget. Only fetches for the viewer are kept, in order.
    for (const app::Action::FetchImage& fetch : run_image_pass(app))
      if (fetch.use == app::ImageUse::Viewer) asked.push_back(fetch.url);
    EXPECT_EQ(asked, c.asked) << c.name;
    // Compares the address viewer_picture holds after the pass, or none when it was dropped.
    EXPECT_EQ(app.viewer_picture ? std::optional(app.viewer_picture->url) : std::nullopt, c.kept) << c.name;
  }
}

}  // namespace
}  // namespace kestrel::main
