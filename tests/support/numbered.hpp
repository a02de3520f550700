#pragma once

#include <string>
#include <string_view>

namespace kestrel::test {

// `prefix` and then `n` in decimal ("g7"). Built by appending: for "g" + std::to_string(n),
// g++ 12 at -O3 warns falsely (-Wstringop-overflow) on the insert at the front that it does.
inline std::string numbered(std::string_view prefix, long long n) {
  std::string out(prefix);
  out += std::to_string(n);
  return out;
}

}  // namespace kestrel::test
