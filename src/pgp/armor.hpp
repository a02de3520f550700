#pragma once

#include <string>
#include <string_view>

namespace kestrel::pgp {

// The armour of the two blocks carried in message text. Each block is three lines joined by a
// line feed, with none after the third.
inline constexpr std::string_view pubkey_begin = "-----BEGIN KT-PGP PUBKEY";
inline constexpr std::string_view pubkey_end = "-----END KT-PGP PUBKEY-----";
inline constexpr std::string_view message_begin = "-----BEGIN KT-PGP MSG-----";
inline constexpr std::string_view message_end = "-----END KT-PGP MSG-----";

// The begin line carries the fingerprint for people to compare; readers skip it.
std::string pubkey_block(std::string_view fingerprint, std::string_view key_base64);
std::string message_block(std::string_view blob_base64);

}  // namespace kestrel::pgp
