/*
 * Turns a random 64-bit number into the lowercase hexadecimal text used as a nonce.
 */
#include "main/dispatch/nonce.hpp"

#include <fmt/format.h>

#include "platform/random/random.hpp"

namespace kestrel::main {

std::string generate_nonce() { return nonce_text(random::next_u64()); }

std::string nonce_text(std::uint64_t number) { return fmt::format("{:x}", number); }

}  // namespace kestrel::main
