#pragma once

#include "platform/term/terminal.hpp"

namespace kestrel::term {

// A fault that kills the process (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP)
// runs no destructor, so the terminal would stay raw, on the alternate screen, without a
// cursor. Armed, each of them first gives the terminal back: the settings raw mode saved and
// `restore_sequence`, prepared when armed, since a signal handler may only make
// async-signal-safe calls. Then the handler found when armed takes the signal, the default
// one ending the process as before (without a core where cores are forbidden). The main
// thread gets a stack of its own for the handler, so a stack overflow there is caught too.
//
// One terminal at a time: arming again replaces what is written.
void arm_crash_restore(const Terminal& terminal, bool keyboard_enhanced);

// Puts back the handlers and the signal stack found when armed; nothing is written any more.
void disarm_crash_restore();

}  // namespace kestrel::term
