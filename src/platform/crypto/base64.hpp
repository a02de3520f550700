#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/result.hpp"

namespace kestrel::crypto {

// Standard alphabet (RFC 4648) with "=" padding, on one line.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// The canonical form only: padding present and exact, leftover low bits zero, nothing outside
// the alphabet (no blanks, no line breaks).
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace kestrel::crypto
