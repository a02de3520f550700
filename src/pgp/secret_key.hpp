#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrel::pgp {

// 32 bytes of key material that overwrite themselves with zeros when released, moved from or
// replaced, so no copy outlives its use on the stack or in a moved-from object.
class SecretKey {
 public:
  static constexpr std::size_t size = 32;

  SecretKey() = default;
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;
  SecretKey(SecretKey&& other) noexcept;
  SecretKey& operator=(SecretKey&& other) noexcept;
  ~SecretKey();

  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }

  // Zeroes the bytes now, ahead of release.
  void wipe();

 private:
  std::array<std::uint8_t, size> bytes_{};
};

// Overwrites the text's bytes with zeros: for plaintext that holds secrets.
void wipe(std::string& text);

}  // namespace kestrel::pgp
