// The per-datatype action handler table, generated from datatypes.def.
//
// Each datatype family's handler lives in its own file under src/types/ (or
// the kernel for words, errors and datatypes).  Routines, structs and
// libraries have none of their own: their weak handlers here raise
// cannot-use, so every entry is always callable.
#include "eval.h"

#define WEAK_HANDLER(h) \
  __attribute__((weak)) Cell* h(Cell* args, int action) { return action_cannot_use(args, action); }
#define DT(n, N, w, h) Cell* h(Cell* args, int action);
#include "datatypes.def"
#undef DT

WEAK_HANDLER(T_Routine)
WEAK_HANDLER(T_Struct)
WEAK_HANDLER(T_Library)

ActionFn type_action_table[T_MAX];

void init_type_action_table() {
#define DT(n, N, w, h) type_action_table[n] = h;
#include "datatypes.def"
#undef DT
}

const char* const datatype_names[T_MAX] = {
#define DT(n, N, w, h) w,
#include "datatypes.def"
#undef DT
};

const char* const action_names[A_MAX] = {
    "",
#define ACT(n, N, w) w,
#include "actions.def"
#undef ACT
};

void init_datatype_cell(Cell* c, int datatype) {
  TypesetRange r = typeset_range(datatype);
  set_cell(c, T_DATATYPE, (uint32_t)datatype, r.lo, r.hi);
}
