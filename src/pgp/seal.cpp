/*
 * Seals text to one recipient's 32-byte X25519 key and opens such seals. encrypt draws a throwaway
 * key pair and a random nonce for encrypt_with, which derives the cipher key, packs ephemeral key,
 * nonce and ChaCha20-Poly1305 ciphertext into one blob, and armours it. decrypt_body reads the
 * same offsets, derives the same key from the identity and opens the blob.
 */
#include "pgp/seal.hpp"

#include <sodium.h>

#include <fmt/format.h>

#include <vector>

#include "pgp/armor.hpp"
#include "platform/crypto/base64.hpp"
#include "platform/crypto/sodium.hpp"
#include "platform/text/utf8.hpp"

namespace kestrel::pgp {
namespace {

// Offsets into the blob, matching blob_overhead: ephemeral key at bytes 0–31, nonce at 32–43,
// ciphertext and tag from 44.
constexpr std::size_t key_offset = 0;
constexpr std::size_t nonce_offset = 32;
constexpr std::size_t sealed_offset = 44;

}  // namespace

Result<std::string> encrypt(std::span<const std::uint8_t> recipient_key, std::string_view plaintext) {
  crypto::ensure_sodium();
  const auto ephemeral = Identity::generate();
  Nonce nonce{};
  randombytes_buf(nonce.data(), nonce.size());
  return encrypt_with(ephemeral, nonce, recipient_key, plaintext);
}

Result<std::string> encrypt_with(const Identity& ephemeral, const Nonce& nonce,
                                 std::span<const std::uint8_t> recipient_key,
                                 std::string_view plaintext) {
  if (recipient_key.size() != 32) {
    return Error(fmt::format("public key must be 32 bytes (got {})", recipient_key.size()));
  }
  auto key = ephemeral.cipher_key_with(recipient_key.first<32>());
  if (!key) return Error(fmt::format("encrypt: {}", key.error().outer()));

  // Sized exactly for header, ciphertext and tag: a 5-byte plaintext gives 60 + 5 = 65 bytes, the
  // AEAD writing 21 of them from offset 44.
  std::vector<std::uint8_t> blob(blob_overhead + plaintext.size());
  std::copy(ephemeral.public_key().begin(), ephemeral.public_key().end(), blob.begin() + key_offset);
  std::copy(nonce.begin(), nonce.end(), blob.begin() + nonce_offset);
  unsigned long long sealed_length = 0;
  if (crypto_aead_chacha20poly1305_ietf_encrypt(
          blob.data() + sealed_offset, &sealed_length,
          reinterpret_cast<const unsigned char*>(plaintext.data()), plaintext.size(), nullptr, 0,
          nullptr, nonce.data(), key->data()) != 0) {
    return Error("encrypt: message too long");
  }
  return message_block(crypto::base64_encode(blob));
}

Result<std::string> decrypt_body(const Identity& identity, std::span<const std::uint8_t> blob) {
  if (blob.size() < blob_overhead) return Error("message too short");
  constexpr auto not_for_us = "decryption failed — message not for this key";
  // A low-order ephemeral key is refused like any other blob that does not open.
  auto key = identity.cipher_key_with(blob.subspan<key_offset, 32>());
  if (!key) return Error(not_for_us);

  const auto sealed = blob.subspan(sealed_offset);
  // The blob_overhead check above leaves at least 16 sealed bytes, so this never underflows and is
  // the exact plaintext length.
  std::string plaintext(sealed.size() - crypto_aead_chacha20poly1305_ietf_ABYTES, '\0');
  unsigned long long opened_length = 0;
  if (crypto_aead_chacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(plaintext.data()), &opened_length, nullptr,
          sealed.data(), sealed.size(), nullptr, 0, blob.data() + nonce_offset, key->data()) != 0) {
    return Error(not_for_us);
  }
  // Plaintext that opened but is not UTF-8 is zeroed before it is dropped, since it may still hold
  // secrets.
  if (auto valid = text::validate_utf8(plaintext); !valid) {
    crypto::wipe(plaintext);
    return Error(fmt::format("utf-8: {}", valid.error().outer()));
  }
  return plaintext;
}

}  // namespace kestrel::pgp
