#pragma once

namespace kestrel::main {

// The whole program: libsodium, the runtime, the terminal taken and given back around `run`,
// and the final error line. Returns the process's exit status: 128 + the number of a
// stopping signal, 1 after any failure, 0 otherwise.
int entry();

}  // namespace kestrel::main
