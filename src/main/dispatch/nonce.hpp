#pragma once

#include <cstdint>
#include <string>

namespace kestrel::main {

// A fresh nonce: a random 64-bit number from the thread's fast generator, as nonce_text writes it.
std::string generate_nonce();

// Lowercase hexadecimal without prefix or leading zeros: "0" to "ffffffffffffffff".
std::string nonce_text(std::uint64_t number);

}  // namespace kestrel::main
