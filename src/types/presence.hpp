#pragma once

#include <cstdint>
#include <string_view>

namespace kestrel::types {

// A user's online status, one byte. Used like an enum (`Presence::Idle`, switch, ==).
class Presence {
 public:
  enum Value : std::uint8_t { Online = 0, Idle = 1, Dnd = 2, Offline = 3 };

  constexpr Presence(Value value = Offline) : value_(value) {}
  constexpr operator Value() const { return value_; }

  // Exactly "online", "idle" or "dnd"; any other text, whatever its case or blanks, is Offline.
  static Presence from_str(std::string_view status);

 private:
  Value value_;
};

}  // namespace kestrel::types
