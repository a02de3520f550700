/*
 * Checks how job and image events update App's jobs and images maps through AppFixture. Counts,
 * outcomes and search-index waits change a job only when its entry already exists, and unknown job
 * ids leave the map as it is. Decoded pictures, or their decode errors, replace Loading entries.
 * The status row is expected to stay at its starting value, since these events report through the
 * job or the entry instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/sample_images.hpp"
#include "app_fixture.hpp"

namespace kestrel::main {
namespace {

using namespace testing;
using app::ImageEntry;
namespace samples = image::samples;

TEST(ApplyJobs, CountsAndOutcomeOfAKnownJob) {
  AppFixture f;
  // The job exists only because its entry is made here; the events below never create one.
  f.app().jobs["j"].id = "j";
  f.apply(AppEvent::JobTotal{"j", 12});
  f.apply(AppEvent::JobProgress{"j", 5, {}});
  EXPECT_EQ(f.app().jobs["j"].total, 12u);
  EXPECT_EQ(f.app().jobs["j"].done, 5u);
  f.apply(AppEvent::JobDone{Error("parse messages"), "j", 0});
  EXPECT_EQ(f.app().jobs["j"].status, app::JobStatus(app::JobStatus::Failed{"parse messages"}));
  // A later Done overwrites the Failed: the status holds whichever outcome came last.
  f.apply(AppEvent::JobDone{{}, "j", 0});
  EXPECT_EQ(f.app().jobs["j"].status, app::JobStatus(app::JobStatus::Done{}));
  EXPECT_EQ(f.app().status, "connecting…");
}

// The search's waits for the index come and go; its end ends them too.
TEST(ApplyJobs, AWaitForTheSearchIndexLastsUntilThePageOrTheTotal) {
  AppFixture f;
  f.app().jobs["j"].id = "j";
  f.apply(AppEvent::JobIndexWait{"j", 1, 5});
  EXPECT_EQ(f.app().jobs["j"].index_wait, (app::IndexWait{1, 5}));
  // A wait of 0 of 0 clears it.
  f.apply(AppEvent::JobIndexWait{"j", 0, 0});
  EXPECT_FALSE(f.app().jobs["j"].index_wait);
  f.apply(AppEvent::JobIndexWait{"j", 3, 5});
  // A total also ends the wait, even a total of zero.
  f.apply(AppEvent::JobTotal{"j", 0});
  EXPECT_FALSE(f.app().jobs["j"].index_wait);
  f.apply(AppEvent::JobIndexWait{"j", 3, 5});
  // A job's end clears the wait too, whether it succeeds or fails.
  f.apply(AppEvent::JobDone{Error("search: the service's search index is not ready"), "j", 0});
  EXPECT_FALSE(f.app().jobs["j"].index_wait);
  // An unknown id adds no entry.
  f.apply(AppEvent::JobIndexWait{"nope", 1, 5});
  EXPECT_EQ(f.app().jobs.size(), 1u);
}

TEST(ApplyJobs, UnknownJobChangesNothing) {
  AppFixture f;
  f.apply(AppEvent::JobProgress{"nope", 3, {}});
  f.apply(AppEvent::JobTotal{"nope", 3});
  f.apply(AppEvent::JobDone{{}, "nope", 0});
  EXPECT_TRUE(f.app().jobs.empty());
}

TEST(ApplyImages, ADecodedPictureOrItsFailureBecomesTheFinalEntry) {
  // A 3 by 2 picture of one colour; entries compare by value, so the Ready entry must hold an
  // equal picture.
  const image::Image picture = samples::solid(3, 2, {10, 20, 30});
  AppFixture f;
  f.app().images["u"] = ImageEntry::Loading{};
  f.app().images["v"] = ImageEntry::Loading{};
  f.apply(AppEvent::ImageDecoded{"u", picture});
  f.apply(AppEvent::ImageDecoded{"v", Error("decode: unsupported image format")});
  EXPECT_EQ(f.app().images["u"], ImageEntry(ImageEntry::Ready{picture}));
  EXPECT_EQ(f.app().images["v"], ImageEntry(ImageEntry::Failed{"decode: unsupported image format"}));
  EXPECT_EQ(f.app().status, "connecting…");
}

}  // namespace
}  // namespace kestrel::main
