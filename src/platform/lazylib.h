// Shared libraries opened at first use.
//
// A library that most runs never call is not linked into the program: the
// dynamic loader would map and relocate it at every start, which costs more
// than the whole of a short script.  Instead its routines are resolved by
// name into a table of pointers the first time one is needed.  The table's
// types come from the library's own headers, so calls through it are
// checked as direct calls would be.
#pragma once
#include <cstddef>
#include <cstring>
#include <type_traits>

// Opens the library by its soname and resolves names[0..n) into slots in
// order.  False, with every slot null and the library closed again, when the
// library or any routine is missing.
bool open_lazy_library(const char* soname, const char* const* names, void** slots, size_t n);

// A table of routine pointers filled on the first call: Table holds exactly
// the routines named, in the order named, and nothing else.  state is 0
// before the first try, then 1 (loaded) or -1 (missing) for good, so a
// missing library is looked for only once.
template <class Table, size_t N>
bool load_lazy_table(const char* soname, const char* const (&names)[N], Table& table, int& state) {
  static_assert(sizeof(Table) == N * sizeof(void*), "one routine pointer per name");
  static_assert(std::is_trivially_copyable_v<Table>);
  if (state == 0) {
    void* slots[N];
    state = open_lazy_library(soname, names, slots, N) ? 1 : -1;
    // dlsym's pointers are the routines' addresses, which is what POSIX
    // promises function pointers hold.
    if (state > 0) std::memcpy(&table, slots, sizeof table);
  }
  return state > 0;
}
