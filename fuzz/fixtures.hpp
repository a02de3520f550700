#pragma once

// What the targets hold fixed, shared with the program that writes their seeds: the vault's
// password, salt and nonce, and the secrets of the account and the sender of sealed messages.

#include <array>
#include <cstdint>
#include <string_view>

namespace kestrel::fuzz {

inline constexpr std::string_view vault_password = "fuzzing password";
inline constexpr std::array<std::uint8_t, 16> vault_salt{'k', 'e', 's', 't', 'r', 'e', 'l', '-',
                                                         'f', 'u', 'z', 'z', 0, 1, 2, 3};
inline constexpr std::array<std::uint8_t, 12> vault_nonce{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

inline constexpr std::array<std::uint8_t, 32> secret_of(std::uint8_t first) {
  std::array<std::uint8_t, 32> secret{};
  for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<std::uint8_t>(first + i);
  return secret;
}
inline constexpr auto account_secret = secret_of(1);
inline constexpr auto sender_secret = secret_of(0x70);
inline constexpr std::array<std::uint8_t, 12> message_nonce{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2};

}  // namespace kestrel::fuzz
