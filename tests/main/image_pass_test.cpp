/*
 * Checks pending_image_loads against one shown channel whose three messages carry a.png, a
 * text/plain file, then b.png twice. A table of cases each edits a fresh App, and the result is
 * compared with the addresses expected, in message order. The text file never appears in any
 * expected list.
 */
#include "main/image_pass.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "app/fixtures.hpp"

namespace kestrel::main {
namespace {

using app::testing::app_with_server;
using app::testing::channel;
using app::testing::message;
using app::testing::user;

// Copies url into id and filename before it is moved into url. The order matters, because after
// the move url holds an unspecified value. Each test attachment is therefore known by its address
// alone.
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
  // Each case gives a name, an edit of the App and the wanted list. b.png is wanted twice in the
  // first case because two messages carry it, so repeats are expected as they come and not merged.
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
  // A fresh App for each case, so one case's edit cannot leak into the next.
  for (const auto& [name, change, want] : cases) {
    app::App app = shown_channel_with_images();
    change(app);
    EXPECT_EQ(pending_image_loads(app), want) << name;
  }
}

}  // namespace
}  // namespace kestrel::main
