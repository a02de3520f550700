#pragma once

#include "main/shared/app_event.hpp"

namespace kestrel::main {

// Tunes malloc for a long-running program whose large buffers are short-lived: the many worker
// threads share a few arenas instead of each keeping one at its own peak, and blocks of a
// megabyte and more are always mapped apart, so freeing one gives its pages back at once.
// Called once at start, before any thread.
void tune_malloc();

// Whether applying `event` frees a large reply (the sign-in's, a page of messages, a list of
// servers or channels, a picture's download), after which the freed pages are worth giving back.
bool frees_a_large_reply(const AppEvent& event);

// Gives the memory malloc holds free, in every arena, back to the system.
void return_freed_memory();

}  // namespace kestrel::main
