// Pages made present ahead of their first write.
//
// On a virtual machine a page's first touch is a trap to the host, dearer
// than the kernel's work of giving the page; one call that gives a run of
// pages costs a fraction of a page's fault each.  Start-up writes pages it
// is sure to need through these, and the heap's growth while it lasts.
#pragma once
#include <cstddef>
#include <cstdint>

// Makes the pages under [p, p + n) present and writable (the content stays
// what it was).  Pages outside any mapping, or a kernel without the call,
// leave it undone: it is only ever a hint.
void prefault_pages(void* p, size_t n);

// While start-up lasts: the heap's pages just past newest_end, the end of
// the newest allocation, when it lies in the heap's brk part.  Allocations
// come from there on until the heap's top is reached, and start-up makes
// many; a call costs a comparison while the pages ahead are present.
void prefault_heap_ahead(uintptr_t newest_end);
// The end of start-up: the heap's pages are left to their first write from
// here on.
void stop_heap_prefault();
