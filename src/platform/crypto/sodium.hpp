#pragma once

namespace kestrel::crypto {

// Makes libsodium ready (idempotent, thread-safe); every entry point that draws random bytes or
// uses a primitive calls it first.
void ensure_sodium();

}  // namespace kestrel::crypto
