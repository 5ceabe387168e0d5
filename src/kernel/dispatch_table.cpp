// The per-datatype action handler table, generated from datatypes.def.
//
// Each datatype family's handler lives in its own file under src/types/ (or
// the kernel for words, errors and datatypes).  Ports, routines, structs and
// libraries start with action_cannot_use, so every entry is always
// callable; the port system and the Library component put their own
// handlers in when they start.
#include "eval.h"

#define DT(n, N, w, h) Cell* h(Cell* args, int action);
#include "datatypes.def"
#undef DT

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
