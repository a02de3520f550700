/*
 * Feeds AppEvents through SessionFixture::apply and checks the App state they leave. Job events
 * update counts and status only for a job already in jobs. Image bytes either decode into a Ready
 * entry or leave a Failed entry carrying the error text. Every case also checks that the status
 * line stays "connecting…", so none of these events touches it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/sample_images.hpp"
#include "session_fixture.hpp"

namespace kestrel::main {
namespace {

using namespace testing;
using app::ImageEntry;
namespace samples = image::samples;

TEST(ApplyJobs, CountsAndOutcomeOfAKnownJob) {
  SessionFixture f;
  f.app().jobs["j"].id = "j";
  f.apply(AppEvent::JobTotal{"j", 12});
  f.apply(AppEvent::JobProgress{"j", 5});
  EXPECT_EQ(f.app().jobs["j"].total, 12u);
  EXPECT_EQ(f.app().jobs["j"].done, 5u);
  f.apply(AppEvent::JobDone{Error("parse messages"), "j"});
  EXPECT_EQ(f.app().jobs["j"].status, app::JobStatus(app::JobStatus::Failed{"parse messages"}));
  // A later JobDone replaces the earlier Failed status, so the last outcome reported wins.
  f.apply(AppEvent::JobDone{{}, "j"});
  EXPECT_EQ(f.app().jobs["j"].status, app::JobStatus(app::JobStatus::Done{}));
  EXPECT_EQ(f.app().status, "connecting…");
}

// Events for an id missing from jobs must not create an entry for it.
TEST(ApplyJobs, UnknownJobChangesNothing) {
  SessionFixture f;
  f.apply(AppEvent::JobProgress{"nope", 3});
  f.apply(AppEvent::JobTotal{"nope", 3});
  f.apply(AppEvent::JobDone{{}, "nope"});
  EXPECT_TRUE(f.app().jobs.empty());
}

TEST(ApplyImages, DownloadedBytesAreDecodedIntoTheEntry) {
  const image::Image picture = samples::solid(3, 2, {10, 20, 30});
  struct Case {
    const char* name;
    Result<std::vector<std::uint8_t>> bytes;
    std::optional<std::string> failure;  // none: Ready
  } cases[] = {
      {"PNG", samples::png_file(picture), std::nullopt},
      {"WebP", samples::webp_file(picture), std::nullopt},
      {"HTML", [] {
         // An HTML error page served in place of an image must be rejected as an unknown format.
         const std::string page = "<!doctype html><html><body>not found</body></html>";
         return std::vector<std::uint8_t>(page.begin(), page.end());
       }(),
       "decode: unsupported image format"},
      {"huge header", samples::png_header(60000, 60000), "decode: image too large"},
      {"download failed", Error("HTTP status client error (404 Not Found) for url (u)"),
       "HTTP status client error (404 Not Found) for url (u)"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionFixture f;
    // Each case starts from a Loading entry, as a download in progress would leave it.
    f.app().images["u"] = ImageEntry::Loading{};
    f.apply(AppEvent::ImageBytes{"u", c.bytes});
    const ImageEntry& entry = f.app().images["u"];
    // Download errors keep their text unchanged as the reason, while decode errors carry a
    // "decode: " prefix.
    if (c.failure) {
      EXPECT_EQ(entry, ImageEntry(ImageEntry::Failed{*c.failure}));
    } else {
      const auto* ready = std::get_if<ImageEntry::Ready>(&entry.kind);
      ASSERT_NE(ready, nullptr);
      EXPECT_EQ(ready->image.width, 3u);
      EXPECT_EQ(ready->image.height, 2u);
      EXPECT_EQ(ready->image.rgba, picture.rgba);
    }
    EXPECT_EQ(f.app().status, "connecting…");
  }
}

}  // namespace
}  // namespace kestrel::main
