/*
 * Checks how the current and legacy vault paths are built from XDG_CONFIG_HOME and HOME. The cases
 * cover set, empty, unset and non-UTF-8 values.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vault/paths.hpp"
#include "vault_test_support.hpp"

namespace kestrel::vault {
namespace {

TEST(Paths, ConfigBaseFromTheEnvironment) {
  // An empty optional means the variable is unset, which the cases treat differently from an empty
  // string. An empty XDG_CONFIG_HOME yields a relative path and does not fall back to HOME.
  const std::optional<std::string> unset;
  const struct {
    const char* name;
    std::optional<std::string> xdg, home;
    std::string current, legacy;
  } cases[] = {
      {"XDG_CONFIG_HOME wins", "/x", "/h", "/x/kestrel/vault.json", "/x/tidewater/vault.json"},
      {"XDG_CONFIG_HOME with a final slash", "/x/", "/h", "/x/kestrel/vault.json", "/x/tidewater/vault.json"},
      {"XDG_CONFIG_HOME relative and untrimmed", " conf ", unset, " conf /kestrel/vault.json", " conf /tidewater/vault.json"},
      {"XDG_CONFIG_HOME empty", "", "/h", "kestrel/vault.json", "tidewater/vault.json"},
      {"HOME", unset, "/h", "/h/.config/kestrel/vault.json", "/h/.config/tidewater/vault.json"},
      {"HOME empty", unset, "", ".config/kestrel/vault.json", ".config/tidewater/vault.json"},
      {"both unset", unset, unset, "./kestrel/vault.json", "./tidewater/vault.json"},
      {"XDG_CONFIG_HOME not UTF-8 counts as unset", "/\xff", "/h", "/h/.config/kestrel/vault.json",
       "/h/.config/tidewater/vault.json"},
      {"neither is UTF-8", "/\xff", "/\xc3", "./kestrel/vault.json", "./tidewater/vault.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both guards are declared inside the loop body, so each case's environment lasts only for
    // that pass.
    const test::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    const test::ScopedEnv home("HOME", c.home);
    // Each value is used untrimmed. When both variables are unset or not UTF-8, the path starts
    // with "./".
    EXPECT_EQ(vault_path().string(), c.current);
    EXPECT_EQ(legacy_vault_path().string(), c.legacy);
  }
}

}  // namespace
}  // namespace kestrel::vault
