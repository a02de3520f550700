#pragma once

#include <string_view>

#include "platform/term/terminal.hpp"

namespace kestrel::term {

// A signal that ends the process by its default action (a fault: SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGSYS, SIGTRAP; or one sent from outside: SIGPWR, SIGIO, a real-time one...)
// runs no destructor, so the terminal would stay raw, on the alternate screen, without a
// cursor. Armed, each of them first gives the terminal back: the settings raw mode saved and
// `restore_sequence`, prepared when armed, since a signal handler may only make
// async-signal-safe calls. Every signal of `signals_ending_by_default` is armed, but for those
// that are not faults and that something already handles or ignores when armed (the program's
// own stop signals): those are left to it. The restore is written within a second at most, so a
// terminal that takes no output (stopped by Ctrl-s) cannot keep a dying process alive. When
// several threads fault at once, the first gives it back and the others wait for it. Then the
// handler found when armed has its turn, and the signal's default action ends the process
// (without a core where cores are forbidden), whether the signal would come again or not: a
// trap or a refused system call never goes on on a terminal given back. The main thread gets a
// stack of its own for the handler when armed, and every thread started through
// async::start_thread has one, so a stack overflow is caught on any of them.
//
// One terminal at a time: arming again replaces what is written.
void arm_crash_restore(const Terminal& terminal, bool keyboard_enhanced);

// While armed, `bytes` (256 at most) are written before the restore sequence: what takes away
// what the program showed that leaving the alternate screen would not (pictures a terminal keeps
// above its text). Replaces what an earlier call gave; safe while a handler may run.
void crash_restore_writes_first(std::string_view bytes);

// Puts back the handlers and the main thread's signal stack found when armed, and forgets what
// `crash_restore_writes_first` gave; nothing is written any more.
void disarm_crash_restore();

}  // namespace kestrel::term
