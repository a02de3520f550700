#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/error/result.hpp"
#include "vault/account.hpp"
#include "vault/cipher.hpp"
#include "vault/paths.hpp"

namespace kestrel::vault {

// What one save changes in the list on disk. An account whose user id is listed already is
// not added again; a delete removes every account with the user id.
struct AddAccount {
  Account account;
  friend bool operator==(const AddAccount&, const AddAccount&) = default;
};
struct DeleteAccount {
  std::string user_id;
  friend bool operator==(const DeleteAccount&, const DeleteAccount&) = default;
};
using Change = std::variant<AddAccount, DeleteAccount>;

// One process's use of the vault. Other processes may save the same file meanwhile, so a save
// changes what is on disk rather than writing this process's list over it. The key of the file
// last read or written is kept, so re-reading a file no one else has written since costs no
// key derivation; every call is given the same master password.
class Vault {
 public:
  Vault() = default;

  // Reads vault_path(), or legacy_vault_path() when nothing is at the current path, opens it
  // with `password` and returns the accounts in the file's order. On the way it removes the
  // temporary files of killed saves and takes group and other access off the file and its
  // folder. Fails with "read …", "vault file too large: …", "parse vault file", "vault file
  // damaged: …", "wrong password" or "parse accounts".
  Result<std::vector<Account>> unlock(std::string_view password);

  // Under the save lock: re-reads the file on disk (as unlock chooses it; none is an empty
  // list), applies `change`, seals the result under a fresh salt and nonce and replaces the
  // file at vault_path(). Returns the list now saved. When the file on disk does not open with
  // `password`, fails with "the vault was changed by another kestrel"; any failure leaves the
  // file as it was.
  Result<std::vector<Account>> save(std::string_view password, const Change& change);

 private:
  struct Known {
    Salt salt;
    VaultCipher cipher;
  };

  // The accounts of the file at `path`, opened with `password`; `refusal` is the failure when
  // they do not open with it.
  Result<std::vector<Account>> read_accounts_from(const std::filesystem::path& path, std::string_view password,
                                                  std::string_view refusal);

  // The cipher of `salt` under `password`: the kept one, or a new derivation that is kept.
  Result<const VaultCipher*> cipher_for(std::string_view password, const Salt& salt);

  std::optional<Known> known_;
};

// Unlocks with a vault of its own: for a caller that saves nothing later.
Result<std::vector<Account>> unlock(std::string_view password);

}  // namespace kestrel::vault
