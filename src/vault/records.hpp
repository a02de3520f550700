#pragma once

// The JSON shapes of the vault: the file's record and the sealed account list. Both are written
// with their keys in declaration order.

#include <cstdint>
#include <string>

#include "platform/json/record.hpp"
#include "vault/account.hpp"

namespace kestrel::vault {

struct VaultFile {
  std::uint8_t version = 1;  // read but compared with nothing
  std::string salt;          // Base64 of 16 bytes
  std::string nonce;         // Base64 of 12 bytes
  std::string ciphertext;    // Base64 of the sealed list and its 16-byte tag
};

constexpr auto json_record(const VaultFile*) {
  return json::record("VaultFile", json::field<&VaultFile::version>("version"),
                      json::field<&VaultFile::salt>("salt"), json::field<&VaultFile::nonce>("nonce"),
                      json::field<&VaultFile::ciphertext>("ciphertext"));
}

constexpr auto json_record(const Account*) {
  return json::record("Account", json::field<&Account::label>("label"),
                      json::field<&Account::user_id>("user_id"),
                      json::field<&Account::username>("username"),
                      json::field<&Account::token>("token"));
}

}  // namespace kestrel::vault
