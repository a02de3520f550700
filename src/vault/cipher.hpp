#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto/secret_key.hpp"
#include "platform/error/result.hpp"

namespace kestrel::vault {

inline constexpr std::size_t salt_size = 16;
inline constexpr std::size_t nonce_size = 12;
inline constexpr std::size_t tag_size = 16;
using Salt = std::array<std::uint8_t, salt_size>;
using Nonce = std::array<std::uint8_t, nonce_size>;

// ChaCha20-Poly1305 under a key derived from the master password with Argon2id. The key lives
// only inside this object and is overwritten with zeros when it is released.
class VaultCipher {
 public:
  // Argon2id v1.3, 19456 KiB, 2 passes, 1 lane, 32 bytes, over the password exactly as typed.
  // Fails with "kdf: …", also for a salt that is not 16 bytes long (the only length libsodium
  // takes).
  static Result<VaultCipher> derive(std::string_view password, std::span<const std::uint8_t> salt);

  // Ciphertext followed by the 16-byte tag; fails with "encrypt: …".
  Result<std::vector<std::uint8_t>> seal(const Nonce& nonce, std::string_view plaintext) const;

  // Fails with "wrong password" for any sealed bytes that do not open: a wrong password, an
  // altered file.
  Result<std::string> open(const Nonce& nonce, std::span<const std::uint8_t> sealed) const;

 private:
  VaultCipher() = default;

  crypto::SecretKey key_;
};

}  // namespace kestrel::vault
