#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pgp/identity.hpp"
#include "platform/error/result.hpp"

namespace kestrel::pgp {

// A sealed blob: ephemeral public key (32), nonce (12), ciphertext with its tag (16 + length).
inline constexpr std::size_t blob_overhead = 32 + 12 + 16;

using Nonce = std::array<std::uint8_t, 12>;

// Seals `plaintext` to one recipient under a fresh ephemeral key and nonce and returns the
// sealed-message block. The sender keeps nothing that could open it again.
Result<std::string> encrypt(std::span<const std::uint8_t> recipient_key, std::string_view plaintext);

// encrypt with the ephemeral key and nonce given: the deterministic core, for fixed vectors.
Result<std::string> encrypt_with(const Identity& ephemeral, const Nonce& nonce,
                                 std::span<const std::uint8_t> recipient_key,
                                 std::string_view plaintext);

// Opens a sealed blob with the account's identity; the plaintext must be UTF-8.
Result<std::string> decrypt_body(const Identity& identity, std::span<const std::uint8_t> blob);

}  // namespace kestrel::pgp
