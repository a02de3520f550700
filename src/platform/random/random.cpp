/*
 * Keeps one xoshiro256** generator per thread, seeded on that thread's first use from getrandom,
 * falling back to /dev/urandom through std::random_device. next_u64 hands out whole outputs,
 * next_u32 their upper 32 bits, and below maps an output onto [0, bound) by multiplying and
 * rejecting.
 */
#include "platform/random/random.hpp"

#include <sys/random.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <cstddef>
#include <random>

namespace kestrel::random {
namespace {

// xoshiro256**: a few instructions per number, 256 bits of state.
class Xoshiro256 {
 public:
  Xoshiro256() {
    fill_from_os(reinterpret_cast<unsigned char*>(s_.data()), sizeof s_);
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;  // the one state that never leaves 0
  }

  std::uint64_t next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

 private:
  // k must be in 1..63, since a shift by 64 is undefined; the callers pass 7 and 45.
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  static void fill_from_os(unsigned char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      // Loops because getrandom may return fewer bytes than asked or fail with EINTR; a return of
      // 0 simply retries.
      const ssize_t n = getrandom(out + done, size - done, 0);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EINTR) {
        break;
      }
    }
    if (done == size) return;
    // Without getrandom (old kernels), the library's device reads the same OS source.
    std::random_device device("/dev/urandom");
    // Each call of device() yields an unsigned int, of which only the low byte is kept for each
    // byte still missing.
    for (; done < size; ++done) out[done] = static_cast<unsigned char>(device());
  }

  std::array<std::uint64_t, 4> s_;
};

Xoshiro256& generator() {
  // Constructed, and so seeded, on each thread's first call; no thread touches another's state, so
  // no lock is needed.
  thread_local Xoshiro256 g;
  return g;
}

}  // namespace

std::uint64_t next_u64() { return generator().next(); }

std::uint32_t next_u32() { return static_cast<std::uint32_t>(generator().next() >> 32); }

// Lemire's multiply-and-reject: no modulo bias.
std::uint64_t below(std::uint64_t bound) {
  __extension__ using u128 = unsigned __int128;
  assert(bound != 0);
  // The high 64 bits of x * bound fall in [0, bound); the low 64 bits decide whether x is redrawn.
  // E.g. bound 3: threshold is 2^64 mod 3 = 1, so only a low half of 0 is redrawn.
  u128 m = static_cast<u128>(next_u64()) * bound;
  auto low = static_cast<std::uint64_t>(m);
  if (low < bound) {
    // -bound wraps to 2^64 - bound, so this is 2^64 mod bound; it is below bound, which is why it
    // is computed only once low < bound.
    const std::uint64_t threshold = -bound % bound;
    while (low < threshold) {
      m = static_cast<u128>(next_u64()) * bound;
      low = static_cast<std::uint64_t>(m);
    }
  }
  return static_cast<std::uint64_t>(m >> 64);
}

}  // namespace kestrel::random
