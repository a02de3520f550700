#pragma once

#include "platform/term/terminal.hpp"

namespace kestrel::term {

// A fault that kills the process (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP)
// runs no destructor, so the terminal would stay raw, on the alternate screen, without a
// cursor. Armed, each of them first gives the terminal back: the settings raw mode saved and
// `restore_sequence`, prepared when armed, since a signal handler may only make
// async-signal-safe calls. When several threads fault at once, the first gives it back and the
// others wait for it. Then the handler found when armed has its turn, and the signal's default
// action ends the process (without a core where cores are forbidden), whether the signal would
// come again or not: a trap or a refused system call never goes on on a terminal given back.
// The main thread gets a stack of its own for the handler when armed, and every thread started
// through async::start_thread has one, so a stack overflow is caught on any of them.
//
// One terminal at a time: arming again replaces what is written.
void arm_crash_restore(const Terminal& terminal, bool keyboard_enhanced);

// Puts back the handlers and the main thread's signal stack found when armed; nothing is
// written any more.
void disarm_crash_restore();

}  // namespace kestrel::term
