// The vault's account list after the key derivation, under one key derived once. An input
// starting with 0 is a sealed list as a file could hold it: altered bytes never open. Any
// other input's remainder is the list in clear, sealed here: it opens to what the list
// reader gives for the text, or to "parse accounts", and survives a rewrite of the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fixtures.hpp"
#include "platform/json/read.hpp"
#include "vault/records.hpp"
#include "vault/sealed_file.hpp"

namespace {

using namespace kestrel;

constexpr vault::Salt salt = fuzz::vault_salt;
constexpr vault::Nonce nonce = fuzz::vault_nonce;

const vault::VaultCipher& cipher() {
  static const auto derived = vault::VaultCipher::derive(fuzz::vault_password, salt);
  if (!derived) std::abort();
  return *derived;
}

// What unlocking does once the key is there: a list that does not open is "wrong password".
Result<std::vector<vault::Account>> open_accounts(const vault::SealedFile& file) {
  auto plaintext = cipher().open(file.nonce, file.sealed);
  if (!plaintext) return Error("wrong password");
  return vault::read_accounts(*plaintext);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  vault::SealedFile file{salt, nonce, {}};

  if (data[0] == 0) {
    file.sealed.assign(rest.begin(), rest.end());
    const auto accounts = open_accounts(file);
    // Sealed bytes that open are the seeds' own; any that do not must say so.
    if (!accounts && accounts.error().outer() != "wrong password" && accounts.error().outer() != "parse accounts") {
      std::abort();
    }
    return 0;
  }

  const auto sealed = cipher().seal(nonce, rest);
  if (!sealed) std::abort();
  file.sealed = *sealed;
  const auto accounts = open_accounts(file);
  const auto direct = json::read<std::vector<vault::Account>>(rest);
  if (bool(accounts) != bool(direct)) std::abort();
  if (!accounts) {
    if (accounts.error().outer() != "parse accounts") std::abort();
    return 0;
  }
  if (*accounts != *direct) std::abort();

  const auto text = vault::write_sealed_file(cipher(), salt, nonce, *accounts);
  if (!text) std::abort();
  const auto reread = vault::read_sealed_file(*text, "vault.json");
  if (!reread) std::abort();
  const auto reopened = open_accounts(*reread);
  if (!reopened || *reopened != *accounts) std::abort();
  return 0;
}
