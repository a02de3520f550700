#pragma once

// The vault file's content on either side of the key derivation: what its text gives before a
// key exists, and the account list that opens with the key. Reading a file from disk and the
// derivation itself stay with unlock and save.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/result.hpp"
#include "vault/account.hpp"
#include "vault/cipher.hpp"

namespace kestrel::vault {

struct SealedFile {
  std::vector<std::uint8_t> salt;  // as decoded: the key derivation refuses a wrong length
  Nonce nonce{};
  std::vector<std::uint8_t> sealed;  // the sealed account list and its tag
};

// Reads the file's record and decodes its fields. Fails with "parse vault file", "decode salt",
// "decode nonce" (also for a nonce that is not 12 bytes) or "decode ciphertext".
Result<SealedFile> read_sealed_file(std::string_view text);

// Opens the sealed account list, in the file's order. Fails with "wrong password" (also for a
// damaged ciphertext) or "parse accounts".
Result<std::vector<Account>> open_accounts(const VaultCipher& cipher, const SealedFile& file);

// The file's text: `accounts` sealed under `cipher` and `nonce`, with the salt the cipher's key
// was derived from. Fails with "encrypt: …".
Result<std::string> write_sealed_file(const VaultCipher& cipher, const Salt& salt, const Nonce& nonce,
                                      const std::vector<Account>& accounts);

}  // namespace kestrel::vault
