#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

// While a page is on its way, the updates of the channel are remembered to put over it, but only
// as many as a page could hold, the newest by id: a busy channel's updates of messages long
// gone by do not pile up.
TEST(RecordRule, TheRecordOfALoadOnItsWayKeepsOnlyWhatAPageCouldUse) {
  App app;
  const LoadTicket ticket = app.loads.ask_latest("c");
  const std::string big(50'000, 'x');
  for (int id = 1; id <= 2000; ++id) {
    types::Message update;
    update.id = std::to_string(100000 + id);
    update.channel_id = "c";
    update.content = big;
    update.edited_timestamp = "2024-01-01T00:00:01+00:00";
    service_copy(app, std::move(update));
  }
  EXPECT_LE(app.loads.edits_kept("c"), 512u);
  // The newest are kept, and still put over a page made before them.
  types::Message newest;
  newest.id = "102000";
  newest.channel_id = "c";
  std::vector<types::Message> page{newest};
  app.loads.bring_up_to_date("c", ticket, page);
  EXPECT_EQ(page.front().content.size(), big.size());
}

}  // namespace
}  // namespace kestrel::app
