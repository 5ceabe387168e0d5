// The hooks record (see hooks.h).
#include "kernel/hooks.h"

Hooks hooks;

void add_hooks(const Hooks& h) {
#define HOOK(name, result, params) \
  if (h.name) hooks.name = h.name;
#include "hooks.def"
#undef HOOK
}
