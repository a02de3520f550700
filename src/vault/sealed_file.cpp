#include "vault/sealed_file.hpp"

#include <algorithm>

#include "pgp/base64.hpp"
#include "pgp/secret_key.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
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

Result<SealedFile> read_sealed_file(std::string_view text) {
  auto record = json::read<VaultFile>(text).context("parse vault file");
  if (!record) return std::move(record).error();
  SealedFile file;
  auto salt = decode(record->salt, "salt");
  if (!salt) return std::move(salt).error();
  file.salt = std::move(*salt);
  auto nonce = decode(record->nonce, "nonce");
  if (!nonce) return std::move(nonce).error();
  if (nonce->size() != nonce_size) return Error("decode nonce");
  std::copy(nonce->begin(), nonce->end(), file.nonce.begin());
  auto sealed = decode(record->ciphertext, "ciphertext");
  if (!sealed) return std::move(sealed).error();
  file.sealed = std::move(*sealed);
  return file;
}

Result<std::vector<Account>> open_accounts(const VaultCipher& cipher, const SealedFile& file) {
  auto plaintext = cipher.open(file.nonce, file.sealed);
  if (!plaintext) return std::move(plaintext).error();
  const WipedOnExit wipe_plaintext{*plaintext};
  return json::read<std::vector<Account>>(*plaintext).context("parse accounts");
}

Result<std::string> write_sealed_file(const VaultCipher& cipher, const Salt& salt, const Nonce& nonce,
                                      const std::vector<Account>& accounts) {
  std::string plaintext = json::write(accounts);
  const WipedOnExit wipe_plaintext{plaintext};
  auto sealed = cipher.seal(nonce, plaintext);
  if (!sealed) return std::move(sealed).error();
  const VaultFile file{1, pgp::base64_encode(salt), pgp::base64_encode(nonce), pgp::base64_encode(*sealed)};
  return json::write(file);
}

}  // namespace kestrel::vault
