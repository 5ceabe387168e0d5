// Shared libraries opened at first use (see lazylib.h).
#include "platform/lazylib.h"

#include <dlfcn.h>

bool open_lazy_library(const char* soname, const char* const* names, void** slots, size_t n) {
  // Local: the program resolves these routines only through the table, and
  // nothing loaded later should bind to them by accident.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  for (size_t i = 0; i < n; i++) {
    slots[i] = dlsym(handle, names[i]);
    if (!slots[i]) {
      for (size_t k = 0; k < n; k++) slots[k] = nullptr;
      dlclose(handle);
      return false;
    }
  }
  return true;
}
