#include "main/shared/memory.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kestrel::main {

void tune_malloc() {
#if defined(__GLIBC__)
  // The main thread's heap and one more for every worker: their allocations are short-lived
  // parses, so contention stays low while each further arena would keep its own peak.
  mallopt(M_ARENA_MAX, 2);
  // Left alone, malloc raises its mapping threshold to the largest block freed so far, so the
  // next picture's pixels or reply text come from an arena's heap, where a worker arena's free
  // top is kept even by malloc_trim. Fixed values stop that raising: blocks of a megabyte and
  // more (pixels being decoded, a READY's text) are mapped apart and given back when freed, while
  // the smaller ones a redraw makes and drops at every key stay in the heap for the next key
  // (mapping those apart too made a key over two Kitty pictures several times slower, each page
  // touched anew).
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 4 << 20);
#endif
}

void return_freed_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace kestrel::main
