#pragma once

#include "main/app_event.hpp"

namespace kestrel::main {

// Caps malloc's arenas, so that the many worker threads share a few instead of each keeping one
// at its own peak. Called once at start, before any thread.
void limit_malloc_arenas();

// Whether applying `event` frees a large reply (the sign-in's, a page of messages, a list of
// servers or channels, a picture's download), after which the freed pages are worth giving back.
bool frees_a_large_reply(const AppEvent& event);

// Gives the memory malloc holds free, in every arena, back to the system.
void return_freed_memory();

}  // namespace kestrel::main
