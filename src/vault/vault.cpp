#include "vault/vault.hpp"

#include <sodium.h>

#include <algorithm>
#include <filesystem>

#include "platform/crypto/sodium.hpp"
#include "vault/file_io.hpp"
#include "vault/save_lock.hpp"
#include "vault/sealed_file.hpp"

namespace kestrel::vault {
namespace {

// The file unlock reads: a damaged current file is reported, never passed over for the
// legacy one.
std::filesystem::path file_to_read() {
  const auto current = vault_path();
  return something_at(current) ? current : legacy_vault_path();
}

void apply(std::vector<Account>& accounts, const Change& change) {
  if (const auto* add = std::get_if<AddAccount>(&change)) {
    const bool listed = std::any_of(accounts.begin(), accounts.end(),
                                    [&](const Account& a) { return a.user_id == add->account.user_id; });
    if (!listed) accounts.push_back(add->account);
    return;
  }
  const auto& user_id = std::get<DeleteAccount>(change).user_id;
  std::erase_if(accounts, [&](const Account& a) { return a.user_id == user_id; });
}

}  // namespace

Result<const VaultCipher*> Vault::cipher_for(std::string_view password, const Salt& salt) {
  if (known_ && known_->salt == salt) return &known_->cipher;
  known_.reset();
  auto cipher = VaultCipher::derive(password, salt);
  if (!cipher) return std::move(cipher).error();
  known_.emplace(Known{salt, std::move(*cipher)});
  return &known_->cipher;
}

Result<std::vector<Account>> Vault::read_accounts_from(const std::filesystem::path& path, std::string_view password,
                                                      std::string_view refusal) {
  auto text = read_vault_file(path);
  if (!text) return std::move(text).error();
  // Everything the text can get wrong is found before the costly key derivation.
  auto file = read_sealed_file(*text, path);
  if (!file) return std::move(file).error();
  auto cipher = cipher_for(password, file->salt);
  if (!cipher) return std::move(cipher).error();
  auto plaintext = (*cipher)->open(file->nonce, file->sealed);
  if (!plaintext) return Error(std::string(refusal));
  return read_accounts(*plaintext);
}

Result<std::vector<Account>> Vault::unlock(std::string_view password) {
  const auto current = vault_path();
  // A save running in another process owns its temporary file; with the lock taken, none does.
  if (something_at(current.parent_path().empty() ? "." : current.parent_path())) {
    if (auto lock = SaveLock::take_if_free(current)) remove_stale_temporaries(current);
  }
  const auto path = file_to_read();
  make_private(path);
  auto accounts = read_accounts_from(path, password, "wrong password");
  if (accounts) source_ = path == current ? Source::Current : Source::Legacy;
  return accounts;
}

Result<std::optional<std::filesystem::path>> Vault::file_to_update() const {
  if (source_ == Source::Nothing) {
    const auto path = file_to_read();
    if (!something_at(path)) return std::nullopt;
    return std::optional(path);
  }
  // A current file saved since by another process holds the legacy list and its changes.
  const auto current = vault_path();
  const auto path = source_ == Source::Legacy && !something_at(current) ? legacy_vault_path() : current;
  // Moved away by a sync tool or a backup script: starting from nothing would drop every account.
  if (gone(path)) return Error("the vault file is gone: " + path.string());
  return std::optional(path);
}

Result<std::vector<Account>> Vault::save(std::string_view password, const Change& change) {
  const auto path = vault_path();
  // Asked before the folder and the lock file are made, so a vault that has gone finds nothing new.
  if (auto from = file_to_update(); !from) return std::move(from).error();
  if (path.has_parent_path()) {
    if (auto made = make_private_folders(path.parent_path()); !made) return std::move(made).error();
  }
  auto lock = SaveLock::take(path);
  if (!lock) return std::move(lock).error();
  remove_stale_temporaries(path);

  // Asked again: another process may have saved or moved the file while this one waited.
  auto from = file_to_update();
  if (!from) return std::move(from).error();
  std::vector<Account> accounts;
  if (*from) {
    auto listed = read_accounts_from(**from, password, "the vault was changed by another kestrel");
    if (!listed) return std::move(listed).error();
    accounts = std::move(*listed);
  }
  apply(accounts, change);

  crypto::ensure_sodium();
  Salt salt{};
  Nonce nonce{};
  randombytes_buf(salt.data(), salt.size());
  randombytes_buf(nonce.data(), nonce.size());
  auto cipher = cipher_for(password, salt);
  if (!cipher) return std::move(cipher).error();
  auto text = write_sealed_file(**cipher, salt, nonce, accounts);
  if (!text) return std::move(text).error();
  if (auto replaced = replace_file(path, *text); !replaced) return std::move(replaced).error();
  source_ = Source::Current;
  return accounts;
}

Result<std::vector<Account>> unlock(std::string_view password) { return Vault().unlock(password); }

}  // namespace kestrel::vault
