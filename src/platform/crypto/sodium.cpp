#include "platform/crypto/sodium.hpp"

#include <sodium.h>

#include <cstdlib>

namespace kestrel::crypto {

void ensure_sodium() {
  // sodium_init fails only when the system has no usable random source; going on would draw
  // predictable keys, so that is fatal.
  static const bool ready = sodium_init() >= 0;
  if (!ready) std::abort();
}

}  // namespace kestrel::crypto
