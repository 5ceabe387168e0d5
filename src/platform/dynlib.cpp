// The dynamic loader behind the library! datatype (see dynlib.h).
#include "platform/dynlib.h"

#include <dlfcn.h>

void* dynlib_open(const char* path, std::string* why) {
  // RTLD_LOCAL: one script's library never supplies symbols to another's.
  void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!h && why) {
    const char* e = dlerror();
    *why = e ? e : "";
  }
  return h;
}

void* dynlib_symbol(void* lib, const char* name) {
  dlerror();
  return dlsym(lib, name);
}

void dynlib_close(void* lib) {
  if (lib) dlclose(lib);
}
