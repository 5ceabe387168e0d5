// Scratch memory a native holds while it runs (a sort's keys and record
// order): from a megabyte up in a mapping of its own advised huge pages, as
// big series data areas are, so that sorting a million records does not
// fault page by page.  Refused: what a refused operator new does (no-memory
// on the interpreter's thread).  As a container's allocator: ScratchAllocator.
#pragma once
#include <cstddef>
#include <new>
#include <utility>

void* alloc_scratch(size_t bytes);
void free_scratch(void* p, size_t bytes);

template <typename T>
struct ScratchAllocator {
  using value_type = T;
  ScratchAllocator() = default;
  template <typename U>
  ScratchAllocator(const ScratchAllocator<U>&) {}
  T* allocate(size_t n) { return (T*)alloc_scratch(n * sizeof(T)); }
  void deallocate(T* p, size_t n) { free_scratch(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const ScratchAllocator<U>&) const { return true; }
  // A container sized at its making leaves its elements unset, not zeroed:
  // its user writes each before reading it, and the pass is saved.
  template <typename U>
  void construct(U* p) noexcept { ::new ((void*)p) U; }
  template <typename U, typename... A>
  void construct(U* p, A&&... a) { ::new ((void*)p) U(std::forward<A>(a)...); }
};
