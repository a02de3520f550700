#pragma once

#include <vector>

namespace kestrel::term {

// Every signal from 1 to SIGRTMAX whose default action ends the process (it terminates it or
// dumps its core), and which a handler can take: not SIGKILL, and not the real-time numbers the C
// library keeps for its own threads (below SIGRTMIN). Worked out from the few whose default is
// to be ignored, to stop or to continue, so that a signal no one thought of (SIGPWR, SIGSTKFLT,
// SIGIO, the real-time ones) is in it.
std::vector<int> signals_ending_by_default();

// A signal that reports a fault of the thread it is sent to (a bad address, an illegal or
// trapped instruction, a refused system call, abort()): the thread cannot go on.
bool reports_a_fault(int number);

}  // namespace kestrel::term
