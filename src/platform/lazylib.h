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

// Opens the library by its soname and resolves names[0..n) into slots in
// order.  False, with every slot null and the library closed again, when the
// library or any routine is missing.
bool open_lazy_library(const char* soname, const char* const* names, void** slots, size_t n);
