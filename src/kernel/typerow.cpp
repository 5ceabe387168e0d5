// The type rows and the action handler table, generated from datatypes.def.
//
// Each datatype family's row lives in its own file under src/types/.  The
// kernel's own row for datatypes with no behaviour beyond cannot-use (end,
// context, the typesets) is dispatch.cpp's, beside that error.  Rows from
// above the language core (the port's, and the Library component's actions
// for routines, structs and libraries) come in through set_type_row when
// their layer starts.
#include "typerow.h"

TypeRow type_rows[T_MAX];
uint32_t type_row_changes = 0;
ActionFn type_action_table[T_MAX];

static bool type_rows_filled = false;

void init_type_action_table() {
#define DT(n, N, w, row) type_rows[n] = row;
#include "datatypes.def"
#undef DT
  for (int t = 0; t < T_MAX; t++) type_action_table[t] = type_rows[t].actions;
  type_rows_filled = true;
}

bool type_rows_ready() { return type_rows_filled; }

void set_type_row(int type, const TypeRow& row) {
  if (type <= T_END || type >= T_MAX) return;
  type_rows[type] = row;
  type_action_table[type] = row.actions ? row.actions : plain_row.actions;
  type_row_changes++;   // the collector takes the new row's mark hook at its next collection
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
#define DT(n, N, w, row) w,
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
