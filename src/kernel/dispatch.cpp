// Datatype dispatch: the words naming datatypes and actions, and the
// cannot-use errors.  The boot steps that define them are boot.cpp's; the
// handler of the datatype datatype is types/datatype.cpp's.
//
// Every action is carried out by type_action_table[datatype of the first
// argument] (typerow.cpp, generated from datatypes.def).  Actions are
// numbered in the order the boot block's action section defines them; the
// symbol of each number (for error messages and trace lines) is kept in
// action_symbols.
#include "kernel/heap_image.h"
#include "dispatch.h"
#include "typerow.h"
#include "error.h"
#include "boot_args.h"

#include <cstdio>

// The shared slots (eval.h) are the generated frames of the actions they
// stand for.
static_assert(ARG_path::value == ACT_VALUE && ARG_path::selector == ACT_ARG && ARG_path::COUNT == ACT_PATH_STORE);
static_assert(ARG_make::spec == ACT_ARG && ARG_to::spec == ACT_ARG && ARG_add::value2 == ACT_ARG);

static Sym action_symbols[A_MAX];
static Sym datatype_symbols[T_MAX];   // the words integer! and friends
CtxH base_object_context = 0;

Sym action_symbol(int action) {
  if (action <= 0 || action >= A_MAX) return intern_word("action");
  if (!action_symbols[action]) action_symbols[action] = intern_word(action_names[action]);
  return action_symbols[action];
}

// Boot makes the datatype words the first symbols (number + 1); the table
// keeps the answer right for a kernel started another way.
Sym datatype_symbol(int datatype) {
  if (datatype < 0 || datatype >= T_MAX) return 0;
  if (!datatype_symbols[datatype]) {
    char name[40];
    snprintf(name, sizeof name, "%s!", datatype_names[datatype]);
    datatype_symbols[datatype] = intern_word(name);
  }
  return datatype_symbols[datatype];
}

void set_action_symbol(int action, Sym s) {
  if (action > 0 && action < A_MAX) action_symbols[action] = s;
}

int datatype_of_symbol(Sym s) {
  Sym canon = canonical_of(s);
  if (canon >= 1 && canon <= T_MAX && datatype_symbol((int)canon - 1) == canon) return (int)canon - 1;
  for (int t = 0; t < T_MAX; t++)
    if (canonical_of(datatype_symbol(t)) == canon) return t;
  return -1;
}

// ---- cannot-use ------------------------------------------------------------

void raise_cannot_use(int datatype, int action) {
  Cell act;
  init_word(&act, action_symbol(action));
  if (datatype == T_PORT) raise_error_arg(ERR_BAD_PORT_ACTION, &act);
  Cell type;
  init_word(&type, datatype_symbol(datatype));
  raise_error_args(ERR_CANNOT_USE, &act, &type);
}

Cell* action_cannot_use(Cell* args, int action) { raise_cannot_use(args[ACT_VALUE].type, action); }

// The row of datatypes with no behaviour beyond cannot-use (end, context,
// the typesets); a row from above the core with no actions gets its handler.
extern const TypeRow plain_row = {.actions = action_cannot_use};

void raise_type_error(int code, int datatype, int datatype2) {
  Cell a, b;
  init_word(&a, datatype_symbol(datatype));
  if (!datatype2) raise_error_arg(code, &a);
  init_word(&b, datatype_symbol(datatype2));
  raise_error_args(code, &a, &b);
}

// The datatype and action words boot made, for the booted-heap image.
static const ImageSlot dispatch_slots[] = {
    IMAGE_SLOT(action_symbols, IMAGE_BYTES),
    IMAGE_SLOT(datatype_symbols, IMAGE_BYTES),
    IMAGE_SLOT(base_object_context, IMAGE_BYTES),
};
static ImageSlotsRegistration dispatch_image_slots(dispatch_slots);
