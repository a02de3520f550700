// The vault file's text before any key derivation: it gives a salt, a 12-byte nonce and sealed
// bytes that read back the same once written again, or an error saying the text is no vault
// file or a damaged one.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/crypto/base64.hpp"
#include "platform/json/write.hpp"
#include "vault/records.hpp"
#include "vault/sealed_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrel;
  const std::filesystem::path path = "vault.json";
  const auto file = vault::read_sealed_file(std::string_view(reinterpret_cast<const char*>(data), size), path);
  if (!file) {
    const auto outer = file.error().outer();
    if (outer != "parse vault file" && outer != "vault file damaged: vault.json") std::abort();
    return 0;
  }
  const vault::VaultFile record{1, crypto::base64_encode(file->salt), crypto::base64_encode(file->nonce),
                                crypto::base64_encode(file->sealed)};
  const auto again = vault::read_sealed_file(json::write(record), path);
  if (!again || again->salt != file->salt || again->nonce != file->nonce || again->sealed != file->sealed) {
    std::abort();
  }
  return 0;
}
