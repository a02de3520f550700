/*
 * Converts between the vault file's JSON text, its binary fields and the clear account list.
 * Reading parses the record, then Base64-decodes salt, nonce and ciphertext, checking each length
 * before anything lands in fixed arrays; writing serialises the accounts, seals them and encodes
 * the three fields into a version-1 record. Both clear account texts sit under WipedOnExit, so the
 * plaintext is wiped on every return, failures included.
 */
#include "vault/sealed_file.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/crypto/base64.hpp"
#include "platform/crypto/secret_key.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "vault/cipher.hpp"
#include "vault/records.hpp"

namespace kestrel::vault {
namespace {

// The account list in clear holds every token: it is wiped on the way out, whatever the path.
struct WipedOnExit {
  std::string& text;
  ~WipedOnExit() { crypto::wipe(text); }
};

// The decoded field, `exact` bytes long (or at least `least`).
Result<std::vector<std::uint8_t>> decode(const std::string& base64, const char* what, std::size_t exact,
                                         std::size_t least = 0) {
  auto bytes = crypto::base64_decode(base64).context(std::string("decode ") + what);
  if (!bytes) return bytes;
  // An exact of zero means no fixed length, as for the ciphertext; a salt one byte short fails
  // here with both sizes named.
  if (exact != 0 && bytes->size() != exact)
    return Error(fmt::format("{} is {} bytes, not {}", what, bytes->size(), exact));
  if (bytes->size() < least) return Error(fmt::format("{} is {} bytes, shorter than its {}-byte tag", what, bytes->size(), least));
  return bytes;
}

template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, const std::vector<std::uint8_t>& bytes) {
  // Needs bytes.size() equal to N, which decode's exact-length check gives for salt and nonce.
  std::copy(bytes.begin(), bytes.end(), out.begin());
}

Result<SealedFile> decode_fields(const VaultFile& record) {
  SealedFile file;
  auto salt = decode(record.salt, "salt", salt_size);
  if (!salt) return std::move(salt).error();
  copy_into(file.salt, *salt);
  auto nonce = decode(record.nonce, "nonce", nonce_size);
  if (!nonce) return std::move(nonce).error();
  copy_into(file.nonce, *nonce);
  // The ciphertext has no fixed length but must be at least as long as the tag, so an empty field
  // fails before any decryption.
  auto sealed = decode(record.ciphertext, "ciphertext", 0, tag_size);
  if (!sealed) return std::move(sealed).error();
  file.sealed = std::move(*sealed);
  return file;
}

}  // namespace

Result<SealedFile> read_sealed_file(std::string_view text, const std::filesystem::path& path) {
  auto record = json::read<VaultFile>(text).context("parse vault file");
  if (!record) return std::move(record).error();
  // Only decode failures get the damaged context; a parse failure keeps "parse vault file" alone.
  return decode_fields(*record).context("vault file damaged: " + path.string());
}

Result<std::vector<Account>> read_accounts(std::string& plaintext) {
  // Declared before the parse, so the wipe runs after it returns, whichever result that is.
  const WipedOnExit wipe_plaintext{plaintext};
  return json::read<std::vector<Account>>(plaintext).context("parse accounts");
}

Result<std::string> write_sealed_file(const VaultCipher& cipher, const Salt& salt, const Nonce& nonce,
                                      const std::vector<Account>& accounts) {
  std::string plaintext = json::write(accounts);
  const WipedOnExit wipe_plaintext{plaintext};
  auto sealed = cipher.seal(nonce, plaintext);
  if (!sealed) return std::move(sealed).error();
  const VaultFile file{1, crypto::base64_encode(salt), crypto::base64_encode(nonce), crypto::base64_encode(*sealed)};
  return json::write(file);
}

}  // namespace kestrel::vault
