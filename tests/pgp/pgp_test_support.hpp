/*
 * Converts lowercase hex text into a fixed-size byte array for pinned test vectors.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kestrel::pgp::test {

template <std::size_t N>
std::array<std::uint8_t, N> from_hex(std::string_view hex) {
  std::array<std::uint8_t, N> bytes{};
  auto nibble = [](char c) { return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10); };
  // Reads 2N characters without checking them, so the text must be lowercase hex at least that
  // long.
  for (std::size_t i = 0; i < N; ++i) bytes[i] = nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]);
  return bytes;
}

}  // namespace kestrel::pgp::test
