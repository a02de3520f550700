#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel::crypto {

// Typed secret text: the master password, a token as typed. Its bytes are overwritten with
// zeros when it is released, cleared or moved from, and whenever growth moves them to a larger
// buffer, so no stale copy stays behind in freed memory. It is never drawn, only counted.
class SecretText {
 public:
  SecretText();
  explicit SecretText(std::string_view text);
  SecretText(const SecretText& other) : SecretText(other.view()) {}
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(const SecretText& other);
  SecretText& operator=(SecretText&& other) noexcept;
  ~SecretText();

  std::string_view view() const { return bytes_; }
  bool empty() const { return bytes_.empty(); }
  std::size_t byte_size() const { return bytes_.size(); }

  void append(char32_t scalar);
  void append(std::string_view text);  // a pasted piece, as valid UTF-8
  void drop_last();  // the last Unicode scalar value, as Backspace removes it
  void clear();

  friend bool operator==(const SecretText& a, const SecretText& b) { return a.view() == b.view(); }

 private:
  void wipe();
  void reserve_for(std::size_t more);

  std::string bytes_;
};

}  // namespace kestrel::crypto
