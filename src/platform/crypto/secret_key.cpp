/*
 * Implements SecretKey's zeroing with libsodium: each move copies the 32 bytes and then zeroes the
 * source, the destructor zeroes the rest, and comparison goes through sodium_memcmp.
 */
#include "platform/crypto/secret_key.hpp"

#include <sodium.h>

#include <cstring>

namespace kestrel::crypto {

SecretKey::SecretKey(SecretKey&& other) noexcept {
  std::memcpy(bytes_.data(), other.bytes_.data(), size());
  other.wipe();
}

SecretKey& SecretKey::operator=(SecretKey&& other) noexcept {
  if (this != &other) {
    std::memcpy(bytes_.data(), other.bytes_.data(), size());
    other.wipe();
  }
  return *this;
}

SecretKey::~SecretKey() { wipe(); }

void SecretKey::wipe() { sodium_memzero(bytes_.data(), size()); }

// sodium_memcmp gives 0 only when all size() bytes match.
bool operator==(const SecretKey& a, const SecretKey& b) {
  return sodium_memcmp(a.data(), b.data(), SecretKey::size()) == 0;
}

void wipe(std::string& text) { sodium_memzero(text.data(), text.size()); }

}  // namespace kestrel::crypto
