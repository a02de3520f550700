#include "platform/crypto/base64.hpp"

#include <sodium.h>

#include <algorithm>

#include "platform/crypto/sodium.hpp"

namespace kestrel::crypto {

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  ensure_sodium();
  constexpr int variant = sodium_base64_VARIANT_ORIGINAL;
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
  text.pop_back();  // the terminating NUL the encoder writes
  return text;
}

namespace {

// The packaged libsodium's decoder takes every byte from 0x80 up for '/', so the alphabet is
// checked here first: letters, digits, '+' and '/', then at most two '=' at the end.
bool is_base64_text(std::string_view text) {
  const std::size_t padding = text.size() - std::min(text.size(), text.find_last_not_of('=') + 1);
  if (padding > 2) return false;
  return std::all_of(text.begin(), text.end() - std::ptrdiff_t(padding), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
  });
}

}  // namespace

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  if (!is_base64_text(text)) return Error("invalid Base64");
  ensure_sodium();
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  // No characters to ignore and no end pointer: the decoder then refuses anything left over.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return Error("invalid Base64");
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace kestrel::crypto
