#include "vault/vault.hpp"

#include <sodium.h>

#include "pgp/sodium.hpp"
#include "vault/cipher.hpp"
#include "vault/file_io.hpp"
#include "vault/sealed_file.hpp"

namespace kestrel::vault {

Status save(std::string_view password, const std::vector<Account>& accounts) {
  pgp::ensure_sodium();
  Salt salt{};
  Nonce nonce{};
  randombytes_buf(salt.data(), salt.size());
  randombytes_buf(nonce.data(), nonce.size());
  auto cipher = VaultCipher::derive(password, salt);
  if (!cipher) return std::move(cipher).error();
  auto text = write_sealed_file(*cipher, salt, nonce, accounts);
  if (!text) return std::move(text).error();

  const auto path = vault_path();
  if (path.has_parent_path()) {
    if (auto made = make_private_folders(path.parent_path()); !made) return made;
  }
  return replace_file(path, *text);
}

Result<std::vector<Account>> unlock(std::string_view password) {
  // A damaged current file is reported, never passed over for the legacy one.
  const auto current = vault_path();
  const auto path = something_at(current) ? current : legacy_vault_path();
  auto text = read_text_file(path);
  if (!text) return std::move(text).error();
  // Everything the text can get wrong is found before the costly key derivation.
  auto file = read_sealed_file(*text);
  if (!file) return std::move(file).error();
  auto cipher = VaultCipher::derive(password, file->salt);
  if (!cipher) return std::move(cipher).error();
  return open_accounts(*cipher, *file);
}

}  // namespace kestrel::vault
