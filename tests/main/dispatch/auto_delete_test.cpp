/*
 * Tests the auto-delete sweep and the time the loop wakes for it. take_due_auto_deletes takes due
 * entries from the front of app.opsec_queue and removes their local copies. next_auto_delete turns
 * the front entry's remaining wall-clock time into a steady-clock instant to sleep until. The
 * wake-up cases check that the two agree: at that instant the sweep takes the front entry, and a
 * millisecond earlier it does not. next_auto_delete returns nothing when the option is off or the
 * queue is empty. With the largest TTL its instant still lies far ahead.
 */
#include "main/dispatch/auto_delete.hpp"

#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "app/fixtures.hpp"

namespace kestrel::main {
namespace {

using namespace std::chrono_literals;
using app::testing::message;
using app::testing::user;
using Clock = std::chrono::system_clock;

// A fixed wall-clock time makes every age and wait below exact.
const Clock::time_point now = Clock::time_point(1'700'000'000s);

std::vector<std::string> ids_in(const app::App& app, const std::string& channel) {
  std::vector<std::string> out;
  for (const auto& m : app.messages_by_channel.at(channel)) out.push_back(m.id);
  return out;
}

std::vector<std::string> due_ids(const std::vector<app::OpsecEntry>& due) {
  std::vector<std::string> out;
  for (const auto& e : due) out.push_back(e.message_id);
  return out;
}

TEST(AutoDeleteSweep, DueAtTheTimeToLiveAndNotASecondBefore) {
  struct Case {
    const char* name;
    Clock::duration age;  // of the front entry
    bool due;
  };
  const Case cases[] = {
      {"age equal to the delay", 600s, true},
      {"a second less", 599s, false},
      {"599.9 seconds: the part of a second does not count", 599'900ms, false},
      {"older", 3600s, true},
      {"sent in the future (clock set back)", -30s, false},
  };
  // Age counts in whole seconds: 599.9 s is not yet due, and a negative age from a future stamp is
  // never due.
  for (const Case& c : cases) {
    app::App app;
    app.settings.opsec_auto_delete = true;
    app.settings.opsec_ttl_secs = 600;
    app.opsec_queue.push_back({"c1", "m1", now - c.age});
    const auto due = take_due_auto_deletes(app, now);
    EXPECT_EQ(due.size(), c.due ? 1u : 0u) << c.name;
    EXPECT_EQ(app.opsec_queue.size(), c.due ? 0u : 1u) << c.name;
  }
}

TEST(AutoDeleteSweep, FutureSendTimeWaitsForItsAgeFromThatTime) {
  app::App app;
  app.settings.opsec_auto_delete = true;
  app.settings.opsec_ttl_secs = 10;
  // Stamped 5 s ahead with a 10 s TTL, the entry waits until now + 15 s, not now + 10 s.
  app.opsec_queue.push_back({"c1", "m1", now + 5s});
  EXPECT_TRUE(take_due_auto_deletes(app, now + 14s).empty());
  EXPECT_EQ(due_ids(take_due_auto_deletes(app, now + 15s)), std::vector<std::string>{"m1"});
}

TEST(AutoDeleteSweep, TakesDueEntriesFromTheFrontAndRemovesEveryLocalCopy) {
  app::App app;
  app.settings.opsec_auto_delete = true;
  app.settings.opsec_ttl_secs = 60;
  const auto me = user("u1", "me");
  // Both copies of m1 must go, while "keep" is left.
  app.messages_by_channel["c1"] = {message("m1", "c1", me), message("keep", "c1", me), message("m1", "c1", me),
                                   message("m2", "c1", me)};
  // Only the run m1, m2, m3 is due before the young entry. Taking m3 must not create the "gone"
  // channel, and the older entry queued behind young stays.
  app.opsec_queue = {{"c1", "m1", now - 120s}, {"c1", "m2", now - 61s}, {"gone", "m3", now - 60s},
                     {"c1", "young", now - 10s}, {"c1", "old-behind-young", now - 999s}};
  const auto due = take_due_auto_deletes(app, now);
  EXPECT_EQ(due_ids(due), (std::vector<std::string>{"m1", "m2", "m3"}));
  EXPECT_EQ(ids_in(app, "c1"), std::vector<std::string>{"keep"});
  ASSERT_EQ(app.opsec_queue.size(), 2u);  // the sweep stops at the first young entry
  EXPECT_EQ(app.opsec_queue.front().message_id, "young");
  EXPECT_FALSE(app.messages_by_channel.contains("gone"));
}

TEST(AutoDeleteSweep, OptionOffKeepsTheEntriesUntilItIsOnAgain) {
  app::App app;
  app.settings.opsec_auto_delete = false;
  app.settings.opsec_ttl_secs = 1;
  app.opsec_queue.push_back({"c1", "m1", now - 100s});
  // With the option off, the due entry is kept for when it is turned on again.
  EXPECT_TRUE(take_due_auto_deletes(app, now).empty());
  EXPECT_EQ(app.opsec_queue.size(), 1u);
  app.settings.opsec_auto_delete = true;
  EXPECT_EQ(due_ids(take_due_auto_deletes(app, now)), std::vector<std::string>{"m1"});
}

// The loop sleeps until `next_auto_delete`: at that moment the sweep must take the entry, and a
// millisecond earlier it must not (else the wake-up came too late).
TEST(AutoDeleteWakeUp, ComesWhenTheSweepFirstTakesTheFrontEntry) {
  using Steady = std::chrono::steady_clock;
  // Any steady reading serves, since only waits measured from it are compared.
  const Steady::time_point steady_now(5h);
  struct Case {
    const char* name;
    Clock::duration age;
    std::uint64_t ttl;
    std::optional<Steady::duration> wait;
  };
  // The wait keeps parts of a second: a 599.9 s age with a 600 s TTL gives 100 ms, even though the
  // sweep counts whole seconds. A send stamped 5 s ahead with a 10 s TTL waits 15 s. A zero TTL is
  // due at once even with a future stamp.
  const Case cases[] = {
      {"just sent", 0s, 600, 600s},
      {"a part of a second left", 599'900ms, 600, 100ms},
      {"due now", 600s, 600, 0s},
      {"overdue", 3600s, 600, 0s},
      {"sent in the future", -5s, 10, 15s},
      {"no time to live, stamped ahead of the clock", -5s, 0, 0s},
  };
  for (const Case& c : cases) {
    // Rebuilt for each use because the sweep removes what it takes. m2, stamped now, queues behind
    // m1. In the future-stamp case m2 would be due at now + 10 s, yet the wait stays 15 s, so only
    // the front entry sets the wake-up.
    const auto make = [&] {
      app::App app;
      app.settings.opsec_auto_delete = true;
      app.settings.opsec_ttl_secs = c.ttl;
      app.opsec_queue.push_back({"c1", "m1", now - c.age});
      app.opsec_queue.push_back({"c1", "m2", now});
      return app;
    };
    app::App app = make();
    const auto wake = next_auto_delete(app, steady_now, now);
    ASSERT_TRUE(wake.has_value()) << c.name;
    EXPECT_EQ(*wake - steady_now, *c.wait) << c.name;
    // Maps the steady wait back onto the wall clock so the sweep can be asked about exactly the
    // wake-up moment.
    const Clock::time_point due_at = now + std::chrono::duration_cast<Clock::duration>(*wake - steady_now);
    // A zero wait has no earlier moment to test.
    if (*c.wait > 0s) {
      app::App early = make();
      EXPECT_TRUE(take_due_auto_deletes(early, due_at - 1ms).empty()) << c.name;
    }
    EXPECT_EQ(due_ids(take_due_auto_deletes(app, due_at)).front(), "m1") << c.name;
  }

  app::App off;
  off.opsec_queue.push_back({"c1", "m1", now - 3600s});
  off.settings.opsec_auto_delete = false;
  // The entry is overdue, yet no wake-up is scheduled while the option is off.
  EXPECT_EQ(next_auto_delete(off, steady_now, now), std::nullopt) << "option off";
  off.settings.opsec_auto_delete = true;
  off.opsec_queue.clear();
  EXPECT_EQ(next_auto_delete(off, steady_now, now), std::nullopt) << "empty queue";
  // With the largest TTL the wake-up must still land more than a year ahead rather than wrapping
  // around to an early time.
  off.settings.opsec_ttl_secs = std::numeric_limits<std::uint64_t>::max();
  off.opsec_queue.push_back({"c1", "m1", now});
  EXPECT_GT(next_auto_delete(off, steady_now, now).value(), steady_now + 24h * 365) << "no overflow";
}

}  // namespace
}  // namespace kestrel::main
