/*
 * Exercises two Vault handles on one file. The cases are saves taken in turns, saves made at once
 * from two threads, and a save after the file was replaced by one sealed under another password.
 * The tests expect each save to apply its single change to the list found on disk, so neither
 * handle's older view wipes out the other's changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "vault/vault.hpp"
#include "vault_test_support.hpp"

// Two processes on one vault file, each with its own handle and its own view of the list.
namespace kestrel::vault {
namespace {

using test::ConfigFolder;
using test::read_file;

// Builds an account whose fields all derive from owner and n. For example, ("a", 1) gives user_id
// "a1" and label "label a1".
Account numbered(const std::string& owner, int n) {
  const std::string id = owner + std::to_string(n);
  return {"label " + id, id, "user " + id, "token " + id};
}

// Reduces accounts to their user_ids in order, so comparisons show both membership and order.
std::vector<std::string> ids(const std::vector<Account>& accounts) {
  std::vector<std::string> out;
  for (const Account& account : accounts) out.push_back(account.user_id);
  return out;
}

TEST(SharedVault, SavesInTurnsKeepEveryOthersChange) {
  ConfigFolder config;
  Vault first;
  // The save runs with no file and no unlock before it, so it creates the file.
  ASSERT_TRUE(first.save("pw", AddAccount{numbered("a", 1)}));
  Vault second;
  ASSERT_EQ(ids(second.unlock("pw").value()), (std::vector<std::string>{"a1"}));

  struct Turn {
    Vault* by;
    Change change;
    std::vector<std::string> after;
  };
  // Each turn's `after` must match both the list the save returns and a fresh unlock from disk.
  // Adding a listed account leaves one copy, and deleting an account that is already gone still
  // succeeds.
  const Turn turns[] = {
      {&second, AddAccount{numbered("b", 1)}, {"a1", "b1"}},
      {&first, AddAccount{numbered("a", 2)}, {"a1", "b1", "a2"}},
      {&first, DeleteAccount{"b1"}, {"a1", "a2"}},  // deleted by the one that did not add it
      {&second, AddAccount{numbered("b", 2)}, {"a1", "a2", "b2"}},
      {&second, AddAccount{numbered("a", 2)}, {"a1", "a2", "b2"}},  // added by both: listed once
      {&second, DeleteAccount{"a1"}, {"a2", "b2"}},
      {&first, DeleteAccount{"a1"}, {"a2", "b2"}},  // deleted by both
  };
  for (const Turn& turn : turns) {
    auto saved = turn.by->save("pw", turn.change);
    ASSERT_TRUE(saved) << saved.error().chain();
    EXPECT_EQ(ids(*saved), turn.after);
    EXPECT_EQ(ids(unlock("pw").value()), turn.after);
  }
}

TEST(SharedVault, SavesAtOnceKeepEveryAccountOfBoth) {
  ConfigFolder config;
  ASSERT_TRUE(test::seed("pw", {numbered("old", 1), numbered("old", 2)}));
  constexpr int each = 3;
  // Each thread appends only to its own vector, so the two never write to shared state.
  const auto run = [](const std::string& owner, std::vector<std::string>* failures) {
    Vault vault;
    if (auto opened = vault.unlock("pw"); !opened) failures->push_back(opened.error().chain());
    for (int n = 1; n <= each; ++n)
      if (auto saved = vault.save("pw", AddAccount{numbered(owner, n)}); !saved) failures->push_back(saved.error().chain());
    // "a" deletes old1 and "b" deletes old2, so neither seeded account should survive.
    if (auto saved = vault.save("pw", DeleteAccount{owner == "a" ? "old1" : "old2"}); !saved)
      failures->push_back(saved.error().chain());
  };
  std::vector<std::string> a_failures, b_failures;
  std::thread a(run, "a", &a_failures);
  std::thread b(run, "b", &b_failures);
  a.join();
  b.join();
  EXPECT_EQ(a_failures, std::vector<std::string>{});
  EXPECT_EQ(b_failures, std::vector<std::string>{});

  auto listed = ids(unlock("pw").value());
  // Sorted because the interleaving of the two threads, and thus the order on disk, varies from
  // run to run.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"a1", "a2", "a3", "b1", "b2", "b3"}));
}

TEST(SharedVault, AFileThatNoLongerOpensIsRefusedAndLeftAsItIs) {
  ConfigFolder config;
  Vault mine;
  ASSERT_TRUE(mine.save("pw", AddAccount{numbered("a", 1)}));
  // Another program's vault under another password replaced the file.
  ASSERT_TRUE(config.current().has_filename());
  // Removed so that `theirs` creates a fresh file sealed under its own password.
  std::filesystem::remove(config.current());
  Vault theirs;
  ASSERT_TRUE(theirs.save("their password", AddAccount{numbered("b", 1)}));
  const std::string before = read_file(config.current());

  const auto saved = mine.save("pw", AddAccount{numbered("a", 2)});
  ASSERT_FALSE(saved);
  // The save is refused because the file no longer opens with "pw". The bytes on disk and their
  // single account stay as written.
  EXPECT_EQ(saved.error().chain(), "the vault was changed by another kestrel");
  EXPECT_EQ(read_file(config.current()), before);
  EXPECT_EQ(ids(unlock("their password").value()), std::vector<std::string>{"b1"});
}

}  // namespace
}  // namespace kestrel::vault
