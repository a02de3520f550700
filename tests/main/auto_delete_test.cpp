/*
 * Tests take_due_auto_deletes, the sweep that takes entries from the front of app.opsec_queue once
 * their age reaches opsec_ttl_secs. It returns the entries it takes and erases every copy of those
 * messages from messages_by_channel. It stops at the first entry not yet due, takes nothing while
 * opsec_auto_delete is off, and counts age in whole seconds.
 */
#include "main/auto_delete.hpp"

#include <gtest/gtest.h>

#include "app/fixtures.hpp"

namespace kestrel::main {
namespace {

using namespace std::chrono_literals;
using app::testing::message;
using app::testing::user;
using Clock = std::chrono::system_clock;

// A fixed wall-clock time keeps each case's age exact.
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
  // 599.9 s is not due because only whole seconds count, and a future send time gives a negative
  // age, which is never due.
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
  app.opsec_queue.push_back({"c1", "m1", now + 5s});
  EXPECT_TRUE(take_due_auto_deletes(app, now + 14s).empty());
  // Sent 5 s ahead with a 10 s TTL, the entry becomes due at now + 15 s: age counts from the
  // stamped time.
  EXPECT_EQ(due_ids(take_due_auto_deletes(app, now + 15s)), std::vector<std::string>{"m1"});
}

TEST(AutoDeleteSweep, TakesDueEntriesFromTheFrontAndRemovesEveryLocalCopy) {
  app::App app;
  app.settings.opsec_auto_delete = true;
  app.settings.opsec_ttl_secs = 60;
  const auto me = user("u1", "me");
  // m1 is present twice in c1, and both copies must be removed.
  app.messages_by_channel["c1"] = {message("m1", "c1", me), message("keep", "c1", me), message("m1", "c1", me),
                                   message("m2", "c1", me)};
  // m3's channel has no message list, so taking it must not create one; old-behind-young stays
  // queued because the sweep ends at young.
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
  // While the option is off, due entries wait in the queue rather than being dropped.
  EXPECT_TRUE(take_due_auto_deletes(app, now).empty());
  EXPECT_EQ(app.opsec_queue.size(), 1u);
  app.settings.opsec_auto_delete = true;
  EXPECT_EQ(due_ids(take_due_auto_deletes(app, now)), std::vector<std::string>{"m1"});
}

}  // namespace
}  // namespace kestrel::main
