#pragma once

// A fast generator per thread, seeded from the operating system's secure source on its first
// use in each thread. For nonces, image ids and counters: not for keys or other secrets.

#include <cstdint>

namespace kestrel::random {

std::uint64_t next_u64();
std::uint32_t next_u32();

// Uniform in [0, bound); bound must not be 0.
std::uint64_t below(std::uint64_t bound);

}  // namespace kestrel::random
