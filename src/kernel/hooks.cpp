// The hooks record (see hooks.h).
#include "kernel/hooks.h"

Hooks hooks;

void add_hooks(const Hooks& h) {
#define HOOK(name, result, params) \
  if (h.name) hooks.name = h.name;
#include "hooks.def"
#undef HOOK
}

void list_hooks(void (*each)(const char* name, const void* routine, void* data), void* data) {
#define HOOK(name, result, params) each(#name, reinterpret_cast<const void*>(hooks.name), data);
#include "hooks.def"
#undef HOOK
}
