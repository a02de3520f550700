/*
 * Tests choosing an account from the environment. environment_token trims a token value or rejects
 * it. environment_account labels the account with the user's display name, or with the username
 * when there is none.
 */
#include "main/process/choose_accounts.hpp"

#include <gtest/gtest.h>

#include "app/fixtures.hpp"

namespace kestrel::main {
namespace {

TEST(EnvironmentToken, TrimmedOrNone) {
  using T = std::optional<std::string>;
  // A null pointer stands for an unset variable. Empty, blank-only, or invalid-UTF-8 values all
  // give none.
  const std::tuple<const char*, const char*, T> cases[] = {
      {"unset", nullptr, std::nullopt},
      {"empty", "", std::nullopt},
      {"blanks only", " \t\n ", std::nullopt},
      {"not valid text", "abc\xff", std::nullopt},
      {"plain", "tok", "tok"},
      {"blanks and a line end around it", "  tok.en-1\n", "tok.en-1"},
      {"no-break space is white space too", "\u00a0tok\u00a0", "tok"},
  };
  for (const auto& [name, value, want] : cases) EXPECT_EQ(environment_token(value), want) << name;
}

TEST(EnvironmentAccount, LabelledWithTheDisplayName) {
  // The account's fields run as label, id, username, token; the label here is the display name.
  const auto named = environment_account(app::testing::user("42", "tester", "Test User"), "tok");
  EXPECT_EQ(named, (vault::Account{"Test User", "42", "tester", "tok"}));
  // Without a display name, the username becomes the label.
  const auto plain = environment_account(app::testing::user("42", "tester"), "tok");
  EXPECT_EQ(plain.label, "tester");
}

}  // namespace
}  // namespace kestrel::main
