#include "pgp/identity.hpp"

#include <sodium.h>

#include <cstring>

#include "pgp/armor.hpp"
#include "platform/crypto/base64.hpp"
#include "platform/crypto/sodium.hpp"

namespace kestrel::pgp {
namespace {

// First 8 bytes of SHA-256 of the public key, in lowercase hexadecimal.
std::string fingerprint(const PublicKey& key) {
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), key.data(), key.size());
  std::array<char, 8 * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), 8);
  return std::string(hex.data(), 8 * 2);
}

}  // namespace

Identity Identity::generate() {
  crypto::ensure_sodium();
  Identity identity;
  randombytes_buf(identity.secret_.data(), crypto::SecretKey::size());
  crypto_scalarmult_base(identity.public_.data(), identity.secret_.data());
  return identity;
}

Identity Identity::from_secret(std::span<const std::uint8_t, 32> secret) {
  crypto::ensure_sodium();
  Identity identity;
  std::memcpy(identity.secret_.data(), secret.data(), crypto::SecretKey::size());
  crypto_scalarmult_base(identity.public_.data(), identity.secret_.data());
  return identity;
}

std::string Identity::armored_pubkey() const {
  return pubkey_block(fingerprint(public_), crypto::base64_encode(public_));
}

bool is_low_order(std::span<const std::uint8_t, 32> key) {
  crypto::ensure_sodium();
  // Any scalar serves: X25519 clamps it to a multiple of the cofactor, which takes a point of
  // small order, and only such a point, to zero, and libsodium refuses a zero result.
  std::array<std::uint8_t, 32> scalar;
  scalar.fill(0x5a);
  std::array<std::uint8_t, 32> product;
  const bool refused = crypto_scalarmult(product.data(), scalar.data(), key.data()) != 0;
  sodium_memzero(product.data(), product.size());
  return refused;
}

Result<crypto::SecretKey> Identity::cipher_key_with(std::span<const std::uint8_t, 32> peer) const {
  crypto::ensure_sodium();
  crypto::SecretKey shared;
  // libsodium refuses (returns -1) when the result is all zeros.
  if (crypto_scalarmult(shared.data(), secret_.data(), peer.data()) != 0) {
    return Error("low-order public key");
  }
  crypto::SecretKey key;
  crypto_hash_sha256(key.data(), shared.data(), crypto::SecretKey::size());
  return key;
}

}  // namespace kestrel::pgp
