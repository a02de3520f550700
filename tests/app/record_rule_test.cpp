#include <gtest/gtest.h>

#include <random>

#include "app/record_driver.hpp"

namespace kestrel::app {
namespace {

// Every road interleaved at random against the model of the service: once all has landed, the
// channel holds what the service holds. A failing seed replays alone.
TEST(RecordRule, RandomInterleavingsOfEveryRoadEndWithWhatTheServiceHolds) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    std::mt19937 random(seed);
    testing::RecordDriver driver([&](unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random); });
    for (int step = 0; step < 150; ++step) driver.step();
    driver.finish();
    const std::string mismatch = driver.mismatch();
    ASSERT_TRUE(mismatch.empty()) << "seed " << seed << "\n" << mismatch.substr(0, 3000);
    // Nothing is left waiting once every answer has landed.
    EXPECT_TRUE(driver.app().edits.empty() || std::all_of(driver.app().edits.begin(), driver.app().edits.end(),
                                                           [](const auto& e) { return e.second.asked == 0; }))
        << "seed " << seed;
    EXPECT_EQ(driver.app().sending, 0u) << "seed " << seed;
    EXPECT_TRUE(driver.app().deleting.empty()) << "seed " << seed;
  }
}

}  // namespace
}  // namespace kestrel::app
