/*
 * Checks the thread-local random source: 64-bit draws do not repeat, threads start from distinct
 * seeds, below stays in range, and 32-bit draws cover every bit.
 */
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/random/random.hpp"

namespace kestrel::random {
namespace {

TEST(Random, DrawsDoNotRepeat) {
  std::set<std::uint64_t> seen;
  // A repeat among ten thousand 64-bit draws would be vanishingly unlikely, so any repeat fails
  // the test.
  for (int i = 0; i < 10000; ++i) EXPECT_TRUE(seen.insert(next_u64()).second);
}

TEST(Random, EachThreadHasItsOwnSeed) {
  std::vector<std::uint64_t> firsts(8);
  std::vector<std::thread> threads;
  for (auto& first : firsts) threads.emplace_back([&first] { first = next_u64(); });
  for (auto& t : threads) t.join();
  // Each of eight threads takes only its first draw; all eight must differ, which fails if threads
  // shared a seed.
  EXPECT_EQ(std::set<std::uint64_t>(firsts.begin(), firsts.end()).size(), firsts.size());
}

TEST(Random, BelowStaysInRangeAndReachesEveryValue) {
  std::vector<int> counts(7);
  for (int i = 0; i < 7000; ++i) {
    const auto v = below(7);
    ASSERT_LT(v, 7u);
    ++counts[v];
  }
  for (int c : counts) EXPECT_GT(c, 700);  // expected 1000 each
  EXPECT_EQ(below(1), 0u);
}

TEST(Random, ThirtyTwoBitDrawsUseTheWholeRange) {
  std::uint32_t all_or = 0;
  std::uint32_t all_and = ~0u;
  for (int i = 0; i < 1000; ++i) {
    const auto v = next_u32();
    all_or |= v;
    all_and &= v;
  }
  // Over 1000 draws, every bit must be set in some draw and clear in another, which catches a bit
  // stuck at either value.
  EXPECT_EQ(all_or, ~0u);
  EXPECT_EQ(all_and, 0u);
}

}  // namespace
}  // namespace kestrel::random
