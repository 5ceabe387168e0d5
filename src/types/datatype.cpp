// datatype!: word 1 is the datatype's number.
#include "kernel/dispatch.h"
#include "kernel/typerow.h"
#include "kernel/error.h"
#include "kernel/mold.h"
#include "kernel/scan.h"

// Equality is true only when the other argument is a datatype with the same word 1; any other
// argument is simply unequal, never an error. Make and to either pass on to a named datatype's
// handler or build a datatype from the spec.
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
      // A value naming a datatype below T_MAX that is neither datatype! nor a typeset runs make or
      // to through type_action_table as that datatype's own action.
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

// (a > b) - (a < b) gives -1, 0 or 1 without subtracting the words, so no difference can wrap.
static int compare_datatypes(const Cell* a, const Cell* b, bool) { return (a->w1 > b->w1) - (a->w1 < b->w1); }

// form writes the bare name, mold adds '!', and mold/all (never under form) wraps it as
// #[datatype! name!].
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
