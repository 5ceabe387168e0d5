// The hooks record (see hooks.h).
#include "kernel/hooks.h"
#include "kernel/error.h"

Hooks hooks;

// Each hook named in hooks.def becomes one null test and copy here, so a record that sets only
// some entries leaves the others as earlier registrations left them.
void add_hooks(const Hooks& h) {
#define HOOK(name, result, params) \
  if (h.name) hooks.name = h.name;
#include "hooks.def"
#undef HOOK
}

void list_hooks(void (*each)(const char* name, const void* routine, void* data), void* data) {
// The same expansion: #name gives each hook's name as it is spelled in hooks.def, and the cast
// lets routines of every signature pass through one callback.
#define HOOK(name, result, params) each(#name, reinterpret_cast<const void*>(hooks.name), data);
#include "hooks.def"
#undef HOOK
}

// The evaluator's calls into other subsystems, through their hooks.
Cell* call_routine(const Cell* routine, Pos* pos, const Cell* word) {
  // With no external-library component registered, a routine value raises not-open-lib instead of
  // calling through a null pointer.
  if (!hooks.call_routine) raise_error(ERR_NOT_OPEN_LIB);
  return hooks.call_routine(routine, pos, word);
}
Cell* make_routine_value(const Cell* spec, const Cell* library, const Cell* name) {
  if (!hooks.make_routine_value) raise_cannot_use(T_ROUTINE, A_MAKE);
  return hooks.make_routine_value(spec, library, name);
}
Cell* make_struct_value(const Cell* spec, const Cell* data) {
  if (!hooks.make_struct_value) raise_cannot_use(T_STRUCT, A_MAKE);
  return hooks.make_struct_value(spec, data);
}
