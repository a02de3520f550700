#pragma once

#include <string_view>
#include <vector>

#include "platform/error/result.hpp"
#include "vault/account.hpp"
#include "vault/paths.hpp"

namespace kestrel::vault {

// Seals the whole list under a key derived from `password` with a fresh salt and nonce, and
// replaces the file at vault_path(). A failure leaves the old file as it was.
Status save(std::string_view password, const std::vector<Account>& accounts);

// Reads vault_path(), or legacy_vault_path() when nothing is at the current path, opens it with
// `password` and returns the accounts in the file's order. Every failure says which step
// failed: "read …", "parse vault file", "decode salt", "decode nonce", "decode ciphertext",
// "kdf: …", "wrong password" (also for a damaged ciphertext) or "parse accounts".
Result<std::vector<Account>> unlock(std::string_view password);

}  // namespace kestrel::vault
