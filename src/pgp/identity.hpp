#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/crypto/secret_key.hpp"
#include "platform/error/result.hpp"

namespace kestrel::pgp {

using PublicKey = std::array<std::uint8_t, 32>;

// True for a public key of small order: a key with which every shared secret is all zeros, so
// nothing sealed for it is secret and every seal for it is refused.
bool is_low_order(std::span<const std::uint8_t, 32> key);

// An X25519 key pair. Move-only: the secret half exists once, and is overwritten with zeros
// when the identity is released or moved from.
class Identity {
 public:
  // 32 bytes from the operating system's secure random source, kept as drawn (X25519 clamps
  // them each time it uses them), and the matching public key.
  static Identity generate();

  // The key pair of a known secret: fixed test vectors.
  static Identity from_secret(std::span<const std::uint8_t, 32> secret);

  Identity(Identity&&) noexcept = default;
  Identity& operator=(Identity&&) noexcept = default;
  Identity(const Identity&) = delete;
  Identity& operator=(const Identity&) = delete;
  ~Identity() = default;

  const PublicKey& public_key() const { return public_; }

  // The public-key block that publishes this identity in a message.
  std::string armored_pubkey() const;

  // SHA-256 of the X25519 shared secret with `peer`: the cipher key of a sealed message.
  // Fails for a peer key that gives the all-zero shared secret: a low-order point, whose
  // "shared" secret anyone can compute.
  Result<crypto::SecretKey> cipher_key_with(std::span<const std::uint8_t, 32> peer) const;

 private:
  Identity() = default;

  crypto::SecretKey secret_;
  PublicKey public_{};
};

}  // namespace kestrel::pgp
