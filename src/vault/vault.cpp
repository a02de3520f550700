#include "vault/vault.hpp"

#include <sodium.h>

#include "pgp/base64.hpp"
#include "pgp/secret_key.hpp"
#include "pgp/sodium.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "vault/cipher.hpp"
#include "vault/file_io.hpp"
#include "vault/records.hpp"

namespace kestrel::vault {
namespace {

// The account list in clear holds every token: it is wiped on the way out, whatever the path.
struct WipedOnExit {
  std::string& text;
  ~WipedOnExit() { pgp::wipe(text); }
};

Result<std::vector<std::uint8_t>> decode(const std::string& base64, const char* what) {
  return pgp::base64_decode(base64).context(std::string("decode ") + what);
}

}  // namespace

Status save(std::string_view password, const std::vector<Account>& accounts) {
  pgp::ensure_sodium();
  Salt salt{};
  Nonce nonce{};
  randombytes_buf(salt.data(), salt.size());
  randombytes_buf(nonce.data(), nonce.size());
  auto cipher = VaultCipher::derive(password, salt);
  if (!cipher) return std::move(cipher).error();

  std::string plaintext = json::write(accounts);
  const WipedOnExit wipe_plaintext{plaintext};
  auto sealed = cipher->seal(nonce, plaintext);
  if (!sealed) return std::move(sealed).error();

  const VaultFile file{1, pgp::base64_encode(salt), pgp::base64_encode(nonce), pgp::base64_encode(*sealed)};
  const auto path = vault_path();
  if (path.has_parent_path()) {
    if (auto made = make_private_folders(path.parent_path()); !made) return made;
  }
  return replace_file(path, json::write(file));
}

Result<std::vector<Account>> unlock(std::string_view password) {
  // A damaged current file is reported, never passed over for the legacy one.
  const auto current = vault_path();
  const auto path = something_at(current) ? current : legacy_vault_path();
  auto text = read_text_file(path);
  if (!text) return std::move(text).error();

  auto file = json::read<VaultFile>(*text).context("parse vault file");
  if (!file) return std::move(file).error();
  auto salt = decode(file->salt, "salt");
  if (!salt) return std::move(salt).error();
  auto nonce_bytes = decode(file->nonce, "nonce");
  if (!nonce_bytes) return std::move(nonce_bytes).error();
  auto sealed = decode(file->ciphertext, "ciphertext");
  if (!sealed) return std::move(sealed).error();

  auto cipher = VaultCipher::derive(password, *salt);
  if (!cipher) return std::move(cipher).error();
  if (nonce_bytes->size() != nonce_size) return Error("decode nonce");
  Nonce nonce{};
  std::copy(nonce_bytes->begin(), nonce_bytes->end(), nonce.begin());

  auto plaintext = cipher->open(nonce, *sealed);
  if (!plaintext) return std::move(plaintext).error();
  const WipedOnExit wipe_plaintext{*plaintext};
  return json::read<std::vector<Account>>(*plaintext).context("parse accounts");
}

}  // namespace kestrel::vault
