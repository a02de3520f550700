/*
 * Builds the two armoured blocks as three lines joined by line feeds; the public-key begin line
 * ends with the fingerprint and closing dashes.
 */
#include "pgp/armor.hpp"

#include <fmt/format.h>

namespace kestrel::pgp {

std::string pubkey_block(std::string_view fingerprint, std::string_view key_base64) {
  return fmt::format("{} {}-----\n{}\n{}", pubkey_begin, fingerprint, key_base64, pubkey_end);
}

std::string message_block(std::string_view blob_base64) {
  return fmt::format("{}\n{}\n{}", message_begin, blob_base64, message_end);
}

}  // namespace kestrel::pgp
