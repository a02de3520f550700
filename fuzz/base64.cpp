// Base64 decoding: what decodes is canonical, so it encodes back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/crypto/base64.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto bytes = kestrel::crypto::base64_decode(text);
  if (bytes && kestrel::crypto::base64_encode(*bytes) != text) std::abort();
  return 0;
}
