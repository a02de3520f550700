#pragma once

// The vault file's content on either side of the key derivation: what its text gives before a
// key exists, and the account list that opens with the key. Reading a file from disk and the
// derivation itself stay with unlock and save.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/result.hpp"
#include "vault/account.hpp"
#include "vault/cipher.hpp"

namespace kestrel::vault {

struct SealedFile {
  Salt salt{};
  Nonce nonce{};
  std::vector<std::uint8_t> sealed;  // the sealed account list and its tag, at least the tag long
};

// Reads the file's record, from `path`, and decodes its fields. Fails with "parse vault file"
// when the text is no vault record, and with "vault file damaged: {path}" when a field does
// not decode or has the wrong length for its use, the field named in the cause.
Result<SealedFile> read_sealed_file(std::string_view text, const std::filesystem::path& path);

// The account list in clear, in the file's order; `plaintext` is wiped whatever the outcome.
// Fails with "parse accounts".
Result<std::vector<Account>> read_accounts(std::string& plaintext);

// The file's text: `accounts` sealed under `cipher` and `nonce`, with the salt the cipher's key
// was derived from. Fails with "encrypt: …".
Result<std::string> write_sealed_file(const VaultCipher& cipher, const Salt& salt, const Nonce& nonce,
                                      const std::vector<Account>& accounts);

}  // namespace kestrel::vault
