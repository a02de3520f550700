#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrel::crypto {

inline constexpr std::size_t secret_key_size = 32;

// 32 bytes of key material (a vault key, a shared secret, a call's media key) that overwrite
// themselves with zeros when released, moved from or replaced, so no copy outlives its use on
// the stack or in a moved-from object. Never copied: a second holder takes it by move.
class SecretKey {
 public:
  static constexpr std::size_t size() { return secret_key_size; }

  SecretKey() = default;
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;
  SecretKey(SecretKey&& other) noexcept;
  SecretKey& operator=(SecretKey&& other) noexcept;
  ~SecretKey();

  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::uint8_t& operator[](std::size_t at) { return bytes_[at]; }
  std::uint8_t operator[](std::size_t at) const { return bytes_[at]; }
  const std::uint8_t* begin() const { return bytes_.data(); }
  const std::uint8_t* end() const { return bytes_.data() + size(); }

  // Zeroes the bytes now, ahead of release.
  void wipe();

  // In constant time: how long it takes tells nothing of where two keys differ.
  friend bool operator==(const SecretKey& a, const SecretKey& b);

 private:
  std::array<std::uint8_t, secret_key_size> bytes_{};
};

// Overwrites the text's bytes with zeros: for plaintext that holds secrets.
void wipe(std::string& text);

}  // namespace kestrel::crypto
