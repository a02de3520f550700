#pragma once

#include "platform/error/result.hpp"

namespace kestrel::main {

// Keeps the tokens and the master password in this process's memory out of core dumps and
// out of reach of other processes of the same user: the process is made non-dumpable (which
// also closes its /proc memory files and ptrace to them) and its core size limit, soft and
// hard, is set to 0. Called at start, before any secret is read.
Status forbid_core_dumps();

}  // namespace kestrel::main
