/*
 * Uses libsodium to derive the vault key from the master password and to seal and open the vault's
 * bytes with IETF ChaCha20-Poly1305. derive is the only way to get a VaultCipher: it checks the
 * salt, initialises sodium and fills the key. seal and open then use that key with a nonce the
 * caller supplies. The static_asserts tie the header's sizes to libsodium's.
 */
#include "vault/cipher.hpp"

#include <sodium.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

#include "platform/crypto/sodium.hpp"

namespace kestrel::vault {
namespace {

constexpr unsigned long long kdf_passes = 2;
// 19456 KiB, passed to Argon2id as its memory limit in bytes.
constexpr std::size_t kdf_memory_bytes = 19456 * 1024;

static_assert(crypto_pwhash_argon2id_SALTBYTES == salt_size);
static_assert(crypto_aead_chacha20poly1305_ietf_NPUBBYTES == nonce_size);
static_assert(crypto_aead_chacha20poly1305_ietf_ABYTES == tag_size);

}  // namespace

Result<VaultCipher> VaultCipher::derive(std::string_view password, std::span<const std::uint8_t> salt) {
  // A wrong length fails here with the actual size in the message, before libsodium is called.
  if (salt.size() != salt_size) {
    return Error(fmt::format("kdf: salt must be {} bytes (got {})", salt_size, salt.size()));
  }
  crypto::ensure_sodium();
  VaultCipher cipher;
  // libsodium's Argon2id always runs with one lane.
  if (crypto_pwhash(cipher.key_.data(), crypto::SecretKey::size(), password.data(), password.size(),
                    salt.data(), kdf_passes, kdf_memory_bytes, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return Error(fmt::format("kdf: {}", std::strerror(errno)));
  }
  return cipher;
}

Result<std::vector<std::uint8_t>> VaultCipher::seal(const Nonce& nonce, std::string_view plaintext) const {
  // The ciphertext is as long as the plaintext, plus the tag; no associated data is bound.
  std::vector<std::uint8_t> sealed(plaintext.size() + crypto_aead_chacha20poly1305_ietf_ABYTES);
  unsigned long long length = 0;
  if (crypto_aead_chacha20poly1305_ietf_encrypt(
          sealed.data(), &length, reinterpret_cast<const unsigned char*>(plaintext.data()),
          plaintext.size(), nullptr, 0, nullptr, nonce.data(), key_.data()) != 0) {
    return Error("encrypt: plaintext too long");
  }
  return sealed;
}

Result<std::string> VaultCipher::open(const Nonce& nonce, std::span<const std::uint8_t> sealed) const {
  // Input shorter than a tag cannot open, and it gets the same message as any other failed
  // opening.
  if (sealed.size() < crypto_aead_chacha20poly1305_ietf_ABYTES) return Error("wrong password");
  // The plaintext's length is the sealed length less the 16-byte tag.
  std::string plaintext(sealed.size() - crypto_aead_chacha20poly1305_ietf_ABYTES, '\0');
  unsigned long long length = 0;
  if (crypto_aead_chacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plaintext.data()),
                                                &length, nullptr, sealed.data(), sealed.size(),
                                                nullptr, 0, nonce.data(), key_.data()) != 0) {
    return Error("wrong password");
  }
  return plaintext;
}

}  // namespace kestrel::vault
