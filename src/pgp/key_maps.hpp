#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrel::pgp {

// What an account learns from the armoured blocks it reads; kept in the account's state for the
// whole session and never written to disk.

// user id → that user's 32-byte public key, the newest block of the user winning.
using PeerKeys = std::unordered_map<std::string, std::vector<std::uint8_t>>;

// message id → plaintext of the message's sealed block.
using Decrypted = std::unordered_map<std::string, std::string>;

}  // namespace kestrel::pgp
