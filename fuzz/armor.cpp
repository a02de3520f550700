// Armoured blocks in message text and the opening of sealed blobs: a key taken is 32 bytes and
// not of small order, whatever opens is UTF-8, and text sealed for the account opens to itself
// from any text around its block.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fixtures.hpp"
#include "pgp/absorb.hpp"
#include "pgp/armor.hpp"
#include "pgp/identity.hpp"
#include "pgp/seal.hpp"
#include "platform/text/utf8.hpp"

namespace {

using namespace kestrel;

const std::optional<pgp::Identity>& account() {
  static const auto identity = std::optional(pgp::Identity::from_secret(fuzz::account_secret));
  return identity;
}

const pgp::Identity& sender() {
  static const auto identity = pgp::Identity::from_secret(fuzz::sender_secret);
  return identity;
}

// Absorbs `content` as message "m" of author "a"; checks what it learnt and returns the text
// it opened, if any.
std::optional<std::string> absorb(std::string_view content) {
  pgp::PeerKeys keys;
  pgp::Decrypted decrypted;
  pgp::absorb_pgp_text(keys, decrypted, account(), "a", "m", content);
  if (keys.size() > 1 || (keys.size() == 1 && !keys.contains("a"))) std::abort();
  for (const auto& [author, key] : keys) {
    if (key.size() != 32 || pgp::is_low_order(std::span<const std::uint8_t, 32>(key.data(), 32))) std::abort();
  }
  if (decrypted.size() > 1 || (decrypted.size() == 1 && !decrypted.contains("m"))) std::abort();
  if (decrypted.empty()) return std::nullopt;
  if (!text::validate_utf8(decrypted.at("m"))) std::abort();
  return decrypted.at("m");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)absorb(input);
  if (const auto opened = pgp::decrypt_body(*account(), std::span(data, size));
      opened && !text::validate_utf8(*opened)) {
    std::abort();
  }

  if (!text::validate_utf8(input)) return 0;
  const auto block = pgp::encrypt_with(sender(), fuzz::message_nonce, account()->public_key(), input);
  if (!block || absorb(*block) != input) std::abort();
  // Only the first sealed block is opened, so the text around may hold none of its own.
  if (input.find(pgp::message_begin) == std::string_view::npos) {
    const std::string framed = std::string(input) + "\n" + *block + "\n" + std::string(input);
    if (absorb(framed) != input) std::abort();
  }
  return 0;
}
