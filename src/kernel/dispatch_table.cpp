// The per-datatype action handler table, generated from datatypes.def.
//
// Each datatype family's handler lives in its own file under src/types/ (or
// the kernel for words, errors and datatypes).  A family whose file is not
// linked into an edition falls back to the weak definition here, which
// raises cannot-use, so every one of the 54 entries is always callable.
#include "eval.h"

Cell* action_cannot_use(Cell* args, int action);

#define WEAK_HANDLER(h) \
  __attribute__((weak)) Cell* h(Cell* args, int action) { return action_cannot_use(args, action); }
#define DT(n, N, w, h) Cell* h(Cell* args, int action);
#include "datatypes.def"
#undef DT

WEAK_HANDLER(T_Error)
WEAK_HANDLER(T_Datatype)
WEAK_HANDLER(T_Function)
WEAK_HANDLER(T_Routine)
WEAK_HANDLER(T_Object)
WEAK_HANDLER(T_Struct)
WEAK_HANDLER(T_Library)
WEAK_HANDLER(T_Port)
WEAK_HANDLER(T_Word)
WEAK_HANDLER(T_None)
WEAK_HANDLER(T_Logic)
WEAK_HANDLER(T_Integer)
WEAK_HANDLER(T_Decimal)
WEAK_HANDLER(T_Money)
WEAK_HANDLER(T_Time)
WEAK_HANDLER(T_Date)
WEAK_HANDLER(T_Char)
WEAK_HANDLER(T_Pair)
WEAK_HANDLER(T_Event)
WEAK_HANDLER(T_Tuple)
WEAK_HANDLER(T_Bitset)
WEAK_HANDLER(T_String)
WEAK_HANDLER(T_Image)
WEAK_HANDLER(T_Block)
WEAK_HANDLER(T_Hash)
WEAK_HANDLER(T_List)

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
