#include "vault/vault.hpp"

#include <sodium.h>

#include <filesystem>
#include <utility>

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

void apply_change(std::vector<Account>& accounts, const Change& change) {
  if (const auto* add = std::get_if<AddAccount>(&change)) {
    if (!lists_user(accounts, add->account.user_id)) accounts.push_back(add->account);
    return;
  }
  const auto& user_id = std::get<DeleteAccount>(change).user_id;
  std::erase_if(accounts, [&](const Account& a) { return a.user_id == user_id; });
}

// Moved away, or a link left leading nowhere: where that link leads is said too.
Error gone_error(const std::filesystem::path& path) {
  std::string told = "the vault file is gone: " + path.string();
  if (const auto end = link_end(path); end && *end != path) told += " links to " + end->string() + ", where nothing is";
  return Error(std::move(told));
}

// The temporary files of killed saves, beside the vault's path and, when a link is there,
// beside the file it leads to, where a save writes them.
void remove_stale_temporaries_of(const std::filesystem::path& path, const std::filesystem::path& written) {
  remove_stale_temporaries(path);
  if (written != path) remove_stale_temporaries(written);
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

Result<std::vector<Account>> Vault::read_accounts_from(const std::filesystem::path& path, AtPath links,
                                                      std::string_view password, std::string_view refusal) {
  auto text = read_vault_file(path, links);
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
    if (auto lock = SaveLock::take_if_free(current)) remove_stale_temporaries_of(current, lock->leads_to());
  }
  const auto path = file_to_read();
  make_private(path);
  auto accounts = read_accounts_from(path, AtPath::FollowLinks, password, "wrong password");
  if (accounts) source_ = path == current ? Source::Current : Source::Legacy;
  return accounts;
}

Result<std::optional<std::filesystem::path>> Vault::file_to_update() const {
  if (source_ == Source::Nothing) {
    const auto path = file_to_read();
    if (!something_at(path)) return std::nullopt;
    if (gone(path)) return gone_error(path);
    return std::optional(path);
  }
  // A current file saved since by another process holds the legacy list and its changes.
  const auto current = vault_path();
  const auto path = source_ == Source::Legacy && !something_at(current) ? legacy_vault_path() : current;
  // Moved away by a sync tool or a backup script: starting from nothing would drop every account.
  if (gone(path)) return gone_error(path);
  return std::optional(path);
}

Result<std::vector<Account>> Vault::save(std::string_view password, const Change& change) {
  auto saved = write_change(password, change);
  if (saved) {
    unsaved_.clear();
  } else if (const auto* add = std::get_if<AddAccount>(&change); add && !lists_user(unsaved_, add->account.user_id)) {
    unsaved_.push_back(add->account);
  }
  return saved;
}

Result<std::vector<Account>> Vault::write_change(std::string_view password, const Change& change) {
  const auto path = vault_path();
  // Asked before the folder and the lock file are made, so a vault that has gone finds nothing new.
  if (auto from = file_to_update(); !from) return std::move(from).error();
  if (path.has_parent_path()) {
    if (auto made = make_private_folders(path.parent_path()); !made) return std::move(made).error();
  }
  // Beside the vault's own path, link or not, as every run of the program takes it, and beside
  // the file a link leads to, as the runs of every other config folder linked to it take it.
  auto lock = SaveLock::take(path);
  if (!lock) return std::move(lock).error();
  // A vault linked in from elsewhere (a dotfile manager's repository) is read and replaced where
  // the link leads, so the link stays; resolved once, and opened without following a link again.
  const std::filesystem::path& written = lock->leads_to();
  remove_stale_temporaries_of(path, written);

  // Asked again: another process may have saved or moved the file while this one waited.
  auto from = file_to_update();
  if (!from) return std::move(from).error();
  std::vector<Account> accounts;
  if (*from) {
    const bool current = **from == path;
    auto listed = read_accounts_from(current ? written : **from, current ? AtPath::NoLink : AtPath::FollowLinks,
                                     password, "the vault was changed by another kestrel");
    if (!listed) return std::move(listed).error();
    accounts = std::move(*listed);
  }
  for (const Account& account : unsaved_) apply_change(accounts, AddAccount{account});
  apply_change(accounts, change);

  crypto::ensure_sodium();
  Salt salt{};
  Nonce nonce{};
  randombytes_buf(salt.data(), salt.size());
  randombytes_buf(nonce.data(), nonce.size());
  auto cipher = cipher_for(password, salt);
  if (!cipher) return std::move(cipher).error();
  auto text = write_sealed_file(**cipher, salt, nonce, accounts);
  if (!text) return std::move(text).error();
  if (auto replaced = replace_file(written, *text); !replaced) return std::move(replaced).error();
  source_ = Source::Current;
  return accounts;
}

Result<std::vector<Account>> unlock(std::string_view password) { return Vault().unlock(password); }

}  // namespace kestrel::vault
