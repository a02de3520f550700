#pragma once

#include <filesystem>

namespace kestrel::vault {

// Where the vault lives, computed from the environment on every call: XDG_CONFIG_HOME as it
// stands (even empty), else HOME joined with ".config", else ".". A variable whose value is not
// valid UTF-8 counts as unset.
std::filesystem::path config_base();

// The config base, then "kestrel", then "vault.json": the only place a vault is written.
std::filesystem::path vault_path();

// The config base, then "tidewater", then "vault.json": an older location, read as a fallback
// and never written.
std::filesystem::path legacy_vault_path();

}  // namespace kestrel::vault
