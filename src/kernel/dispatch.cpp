// Datatype dispatch: cannot-use errors, the boot steps that define the
// datatype words, type tests, actions and operators, the `action` and
// `infix` natives, and the handler of the datatype datatype.
//
// Every action is carried out by type_action_table[datatype of the first
// argument] (typerow.cpp, generated from datatypes.def).  Actions are
// numbered in the order the boot block's action section defines them; the
// symbol of each number (for error messages and trace lines) is kept in
// action_symbols.
#include "kernel/heap_image.h"
#include "eval.h"
#include "dispatch.h"
#include "error.h"
#include "fatal.h"
#include "native_table.h"
#include "boot.h"
#include "boot_args.h"
#include "scan.h"
#include "typerow.h"
#include "mold.h"

#include <cstdio>

// The shared slots (eval.h) are the generated frames of the actions they
// stand for.
static_assert(ARG_path::value == ACT_VALUE && ARG_path::selector == ACT_ARG && ARG_path::COUNT == ACT_PATH_STORE);
static_assert(ARG_make::spec == ACT_ARG && ARG_to::spec == ACT_ARG && ARG_add::value2 == ACT_ARG);

static Sym action_symbols[A_MAX];
static Sym datatype_symbols[T_MAX];   // the words integer! and friends
static int action_count = 0;
static SerH datatype_block = 0;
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

void raise_type_error(int code, int datatype, int datatype2) {
  Cell a, b;
  init_word(&a, datatype_symbol(datatype));
  if (!datatype2) raise_error_arg(code, &a);
  init_word(&b, datatype_symbol(datatype2));
  raise_error_args(code, &a, &b);
}

// ---- boot ----------------------------------------------------------------------

static const char* const op_names[] = {"+",  "-",  "*",  "/",  "//", "**", "and", "or",  "xor", "=?",
                                       "=",  "==", "<>", "!=", "<",  ">",  "<=",  ">=",  "!=="};

// At boot these names are new; a word someone bound earlier (a test that
// started the kernel its own way) is given the value instead.
static Cell* define_or_reuse(const char* name, uint8_t type, uint32_t w1) {
  Cell* v = get_global_value(canonical_of(intern_word(name)));
  if (!v) return define_global(name, type, w1);
  set_cell(v, type, w1);
  return v;
}

static void find_operator_range();

void init_datatype_words() {
  init_evaluator();
  action_count = 0;
  datatype_block = make_block(nullptr, T_MAX);
  pin_block_in_root(RC_DATATYPES, datatype_block);

  // The datatype words come first, so a datatype's symbol is its number + 1
  // and its global slot is its number.
  char name[40];
  for (int t = 0; t < T_MAX; t++) {
    snprintf(name, sizeof name, "%s!", datatype_names[t]);
    Cell* v = define_or_reuse(name, T_DATATYPE, (uint32_t)t);
    datatype_symbols[t] = intern_word(name);
    init_datatype_cell(v, t);
    *append_value(datatype_block) = *v;
  }

  // Type tests: `integer?` and friends are actions numbered 0 whose spec
  // carries the datatype number.
  Cell any_type;
  init_datatype_cell(&any_type, T_ANY_TYPE);
  Sym value_word = intern_word("value");
  for (int t = 0; t < T_MAX; t++) {
    if (t == T_SYMBOL) continue;
    SaveMark mark;
    SerH spec = make_block(nullptr, 4);
    save_series(spec);
    snprintf(name, sizeof name, "Returns TRUE for %s values.", datatype_names[t]);
    set_series(append_value(spec), T_STRING, make_string_c(name));
    init_word(append_value(spec), value_word);
    set_series(append_value(spec), T_BLOCK, make_block(&any_type, 1));
    set_integer(append_value(spec), t);
    Cell test;
    make_action(&test, spec, 0, T_ACTION);
    save_value(&test);   // defining the word below may collect
    snprintf(name, sizeof name, "%s?", datatype_names[t]);
    *define_or_reuse(name, T_ACTION, 0) = test;
  }

  find_operator_range();
}

// The operator words are new at boot, so they get consecutive symbols: a
// word is an operator word when its canonical symbol lies in their range.
static void find_operator_range() {
  Sym lo = 0, hi = 0;
  for (const char* op : op_names) {
    Cell w;
    init_word(&w, intern_word(op));
    bind_global_word(&w);
    Sym k = canonical_of(VAL_SYM(&w));
    if (!lo || k < lo) lo = k;
    if (k > hi) hi = k;
  }
  ev.op_first = lo;
  ev.op_last = hi;
}

// Every action named by the global word that holds it.
static void name_actions() {
  for (uint32_t i = 1; i < CTX_LEN(global_context); i++) {
    const Cell* v = CTX_VALUE(global_context, i);
    if (v->type != T_ACTION || v->w3 == 0 || v->w3 >= A_MAX) continue;
    action_symbols[v->w3] = VAL_SYM(CTX_KEY(global_context, i));
    if ((int)v->w3 > action_count) action_count = (int)v->w3;
  }
}

void init_actions(const Cell* action_section) {
  define_native("action spec [block!]", N_action, T_NATIVE);
  define_native("infix name [string!] 'word [word!]", N_infix, T_NATIVE);
  if (action_section && is_any_block(action_section->type)) {
    SaveMark mark;
    Cell section = *action_section;
    save_value(&section);
    do_global_block(VAL_SERIES(&section), VAL_INDEX(&section));
  }
  name_actions();
  for (int a = A_INIT; a < A_MAX; a++) action_symbol(a);
}

void init_datatypes_finish() {
  define_global("datatypes", T_BLOCK, datatype_block);
  GcBlock block;
  CtxH empty = make_context(0, 0, false);
  SerH spec = make_block(nullptr, 2);
  Sym self = intern_word("self");
  init_word(append_value(spec), self, T_SET_WORD);
  init_word(append_value(spec), self, T_WORD);
  Cell spec_cell;
  set_series(&spec_cell, T_BLOCK, spec);
  Cell* obj = build_object(&spec_cell, empty, nullptr, BUILD_EVALUATE);
  Cell* keep = root_cell(RC_BASE_OBJECT);
  *keep = *obj;
  base_object_context = VAL_CTX(keep);
}

void init_datatypes() {
  init_datatype_words();
  load_boot_block();
  init_actions(boot_section_cell(BOOT_ACTIONS));
  init_datatypes_finish();
}

// ---- natives -------------------------------------------------------------------

// The frames of the two natives boot defines by hand (their specs above,
// so they have no generated slot names).
namespace ARG_action { constexpr int spec = 0; }
namespace ARG_infix { constexpr int name = 0, word = 1; }

Cell* N_action(Cell* args, Pos*) {
  if (++action_count >= A_MAX) fatal_error(FATAL_TOO_MANY_ACTIONS);
  const Cell* block = &args[ARG_action::spec];
  SerH spec = VAL_SERIES(block);
  if (VAL_INDEX(block)) spec = copy_block_part(spec, VAL_INDEX(block), count_remaining_units(block), false);
  make_action(RESULT_CELL, spec, action_count, T_ACTION);
  return RESULT_CELL;
}

Cell* N_infix(Cell* args, Pos*) {
  const Cell* text = &args[ARG_infix::name];
  Sym name = intern_word((const char*)VAL_BIN(text), count_remaining_units(text));
  Cell* target = get_global_value(canonical_of(name));
  if (!target) fatal_error(FATAL_INFIX_NOT_GLOBAL);
  Cell op = *get_word_value(&args[ARG_infix::word]);
  op.type = T_OP;
  *target = op;
  return UNSET_CELL;
}

// ---- the datatype datatype -------------------------------------------------------

Cell* T_Datatype(Cell* args, int action) {
  const Cell* value = &args[ACT_VALUE];
  const Cell* other = &args[ACT_ARG];
  switch (action) {
    case A_SAMEQ:
    case A_EQUALQ:
    case A_STRICT_EQUALQ:
      return result_logic(other->type == T_DATATYPE && other->w1 == value->w1);
    case A_NOT_EQUALQ:
    case A_STRICT_NOT_EQUALQ:
      return result_logic(!(other->type == T_DATATYPE && other->w1 == value->w1));
    case A_MAKE:
    case A_TO: {
      if (value->type == T_DATATYPE && value->w1 != T_DATATYPE && !is_typeset((int)value->w1) && value->w1 < T_MAX) {
        ActionFn handler = type_action_table[value->w1];
        // A datatype with no handler of its own is named in the error, not datatype!.
        if (handler == action_cannot_use) raise_cannot_use((int)value->w1, action);
        return handler(args, action);
      }
      Cell* spec = &args[ACT_ARG];
      if (spec->type == T_DATATYPE) return spec;
      if (is_word_kind(spec->type)) {
        int t = datatype_of_symbol(VAL_SYM(spec));
        if (t >= 0) {
          init_datatype_cell(RESULT_CELL, t);
          return RESULT_CELL;
        }
      }
      raise_error_arg(ERR_INVALID_ARG, spec);
    }
    default:
      action_cannot_use(args, action);
  }
}

static int compare_datatypes(const Cell* a, const Cell* b, bool) { return (a->w1 > b->w1) - (a->w1 < b->w1); }

static void mold_datatype(std::string& o, const Cell* v, uint32_t flags) {
  bool form = flags & MOLD_FORM, all = (flags & MOLD_ALL) && !form;
  MoldLevel construct(all);
  if (all) o += "#[datatype! ";
  mold_type_name(o, (int)v->w1);
  if (!form) o += '!';
  if (all) o += ']';
}

static bool construct_datatype(Cell* result, int, const Cell* a1, const Cell*) {
  int d = datatype_of_word(a1);
  if (d < 0) return false;
  init_datatype_cell(result, d);
  return true;
}

extern const TypeRow datatype_row = {
    .actions = T_Datatype, .compare = compare_datatypes, .mold = mold_datatype, .construct = construct_datatype};

// The datatype and action words boot made, for the booted-heap image.
static const ImageSlot dispatch_slots[] = {
    IMAGE_SLOT(action_symbols, IMAGE_BYTES),
    IMAGE_SLOT(datatype_symbols, IMAGE_BYTES),
    IMAGE_SLOT(action_count, IMAGE_BYTES),
    IMAGE_SLOT(datatype_block, IMAGE_BYTES),
    IMAGE_SLOT(base_object_context, IMAGE_BYTES),
};
static ImageSlotsRegistration dispatch_image_slots(dispatch_slots);
