#pragma once

namespace kestrel::main {

// Tunes malloc for a long-running program whose large buffers are short-lived: the many worker
// threads share a few arenas instead of each keeping one at its own peak, and blocks of a
// megabyte and more are always mapped apart, so freeing one gives its pages back at once.
// Called once at start, before any thread.
void tune_malloc();

// Gives the memory malloc holds free, in every arena, back to the system.
void return_freed_memory();

}  // namespace kestrel::main
