// Shared libraries that scripts load: open, look up, close.
//
// A thin layer over the dynamic loader, kept here so the rest of the tree
// never includes <dlfcn.h>; the libraries the interpreter itself loads at
// first use go through lazylib.h instead.
#pragma once
#include <string>

// The library at `path` (a path, or a bare name for the system's search
// order); null when it cannot be loaded, with the loader's reason in *why.
void* dynlib_open(const char* path, std::string* why);
// The address of an exported symbol; null when there is none.
void* dynlib_symbol(void* lib, const char* name);
void dynlib_close(void* lib);
