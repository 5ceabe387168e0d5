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

// The tables below are indexed by number and filled in list order, so both
// lists must run 0, 1, 2 ... (actions from 1) without gaps.
namespace {
constexpr int datatype_numbers[] = {
#define DT(n, ...) n,
#include "datatypes.def"
#undef DT
};
constexpr int action_numbers[] = {
#define ACT(n, N, w) n,
#include "actions.def"
#undef ACT
};
constexpr bool runs_on(const int* nums, int count, int first) {
  for (int i = 0; i < count; i++)
    if (nums[i] != first + i) return false;
  return true;
}
static_assert(runs_on(datatype_numbers, T_MAX, 0), "datatypes.def is numbered 0, 1, 2 ... in order");
static_assert(sizeof datatype_numbers / sizeof datatype_numbers[0] == T_MAX);
static_assert(runs_on(action_numbers, A_MAX - 1, 1), "actions.def is numbered 1, 2, 3 ... in order");
static_assert(sizeof action_numbers / sizeof action_numbers[0] == A_MAX - 1);
}  // namespace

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
