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

enum class AtPath;  // file_io.hpp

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
// key derivation; every call is given the same master password. Which file that was is kept
// too: a save starts from it again, never from an empty list or the legacy file in its place.
// An account whose add could not be saved is kept as well, and goes with every later save until
// one succeeds: it stays listed for the run meanwhile, and is not lost by the next save.
class Vault {
 public:
  Vault() = default;

  // Reads vault_path(), or legacy_vault_path() when nothing is at the current path, opens it
  // with `password` and returns the accounts in the file's order. On the way it removes the
  // temporary files of killed saves and takes group and other access off the file and its
  // folder. Fails with "read …", "not a regular file: …", "vault file too large: …", "parse
  // vault file", "vault file damaged: …", "wrong password" or "parse accounts".
  Result<std::vector<Account>> unlock(std::string_view password);

  // Under the save lock: re-reads the file on disk, adds the accounts of `unsaved()`, applies
  // `change`, seals the result under a fresh salt and nonce and replaces the file at
  // vault_path(); a link there stays, and the file it leads to is replaced (written beside
  // that file). Returns the list now saved.
  // The file re-read is the current one once this vault has read or written it; after an
  // unlock of the legacy file, that file until another process has saved the current one; on a
  // vault that has read nothing, whichever unlock would choose, none being an empty list. When
  // that file has gone, fails with "the vault file is gone: {path}" (followed by " links to
  // {end}, where nothing is" for a link left there) before anything is made; when it does not open with `password`, with "the
  // vault was changed by another kestrel". Any failure leaves the files as they were; a failed
  // add joins `unsaved()`.
  Result<std::vector<Account>> save(std::string_view password, const Change& change);

  // The accounts added through this vault whose saves failed, in the order they were added;
  // emptied by the next save that succeeds, which writes them.
  const std::vector<Account>& unsaved() const { return unsaved_; }

 private:
  struct Known {
    Salt salt;
    VaultCipher cipher;
  };
  enum class Source { Nothing, Current, Legacy };

  // The file a save starts from; none when this vault has read nothing and no file is there.
  Result<std::optional<std::filesystem::path>> file_to_update() const;

  // The accounts of the file at `path`, opened with `password`; `refusal` is the failure when
  // they do not open with it.
  Result<std::vector<Account>> read_accounts_from(const std::filesystem::path& path, AtPath links,
                                                  std::string_view password, std::string_view refusal);

  // The cipher of `salt` under `password`: the kept one, or a new derivation that is kept.
  Result<const VaultCipher*> cipher_for(std::string_view password, const Salt& salt);

  // `save` but for what becomes of `unsaved_`.
  Result<std::vector<Account>> write_change(std::string_view password, const Change& change);

  std::optional<Known> known_;
  Source source_ = Source::Nothing;  // the file last read or written
  std::vector<Account> unsaved_;
};

// Unlocks with a vault of its own: for a caller that saves nothing later.
Result<std::vector<Account>> unlock(std::string_view password);

}  // namespace kestrel::vault
