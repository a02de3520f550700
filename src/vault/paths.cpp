/*
 * Builds the vault's locations from the environment, reading XDG_CONFIG_HOME or HOME afresh on
 * each call and joining the base with a program folder and "vault.json".
 */
#include "vault/paths.hpp"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/text/utf8.hpp"

namespace kestrel::vault {
namespace {

std::optional<std::string_view> unicode_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !text::is_valid_utf8(value)) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

std::filesystem::path config_base() {
  if (const auto xdg = unicode_variable("XDG_CONFIG_HOME")) return std::filesystem::path(*xdg);
  if (const auto home = unicode_variable("HOME")) return std::filesystem::path(*home) / ".config";
  // With neither variable usable, the base is the working folder, so vault_path gives a path
  // relative to wherever the program runs.
  return ".";
}

std::filesystem::path vault_path() { return config_base() / "kestrel" / "vault.json"; }

std::filesystem::path legacy_vault_path() { return config_base() / "tidewater" / "vault.json"; }

}  // namespace kestrel::vault
