// Pages made present ahead of their first write (see prefault.h).
#include "platform/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

extern "C" char __bss_start[], _end[];

namespace {

constexpr uintptr_t PAGE = 4096;
// How far past the newest allocation the heap is made present: a few of
// the pool's segments, so that a call comes once in several of them.
constexpr uintptr_t HEAP_AHEAD = 64 << 10;

bool heap_prefault_on = true;
uintptr_t heap_ahead = 0;   // the end of the heap made present so far

}  // namespace

void prefault_pages(void* p, size_t n) {
  if (!n) return;
  uintptr_t lo = (uintptr_t)p & ~(PAGE - 1);
  uintptr_t hi = ((uintptr_t)p + n + PAGE - 1) & ~(PAGE - 1);
  madvise((void*)lo, hi - lo, MADV_POPULATE_WRITE);
}

void prefault_heap_ahead(uintptr_t newest_end) {
  uintptr_t at = newest_end;
  if (!heap_prefault_on || at + HEAP_AHEAD / 2 <= heap_ahead) return;
  // Only the heap the C library grows with brk, which lies past the
  // executable's data: its top is where the next allocations come from.
  // Larger blocks have mappings of their own, past the heap's end.
  uintptr_t top = (uintptr_t)sbrk(0);
  if (at <= (uintptr_t)_end || at >= top) return;
  uintptr_t from = (at + PAGE - 1) & ~(PAGE - 1);
  if (from < heap_ahead) from = heap_ahead;
  uintptr_t to = (at + HEAP_AHEAD) & ~(PAGE - 1);
  if (to > top) to = top;
  if (to <= from) return;
  heap_ahead = to;
  madvise((void*)from, to - from, MADV_POPULATE_WRITE);
}

void stop_heap_prefault() { heap_prefault_on = false; }

// The executable's zero-filled data: the constructors of its statics write
// nearly every page of it, one fault each; made present in one call before
// the first of them runs.
[[gnu::constructor(101)]] static void prefault_static_data() { prefault_pages(__bss_start, (size_t)(_end - __bss_start)); }
