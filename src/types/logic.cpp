// unset!, none!, logic! and char!.
//
// unset!  no payload.
// none!   no payload.
// logic!  word 1: 0 false, 1 true.
// char!   word 1: the code, 0-255.  Char arithmetic works on the 8-bit code
//         and wraps modulo 256; a char minus a char is an integer distance.
#include "boot_args.h"
#include "kernel/random.h"
#include "types/number.h"
#include "typerow.h"
#include "kernel/dispatch.h"
#include "mold.h"

// ---- unset! ------------------------------------------------------------------------

static void mold_unset(std::string& o, const Cell*, uint32_t flags) {
  // Construction syntax is used only when MOLD_ALL is set and MOLD_FORM is not, so form always
  // gives "?unset?" whatever other flags are set.
  bool form = flags & MOLD_FORM, all = (flags & MOLD_ALL) && !form;
  MoldLevel construct(all);
  o += form ? "?unset?" : all ? "#[unset!]" : "unset";
}

// Any #[unset!] construct, whatever its arguments, becomes unset and is reported as valid.
static bool construct_unset(Cell* result, int, const Cell*, const Cell*) {
  set_unset(result);
  return true;
}

extern const TypeRow unset_row = {.actions = action_cannot_use, .mold = mold_unset, .construct = construct_unset};

// ---- none! -------------------------------------------------------------------------

Cell* T_None(Cell* args, int action) {
  // Equality looks only at the argument's type, so none equals none and differs from everything
  // else. MAKE, TO, REMOVE and CLEAR all answer none. Every other action raises cannot-use.
  switch (action) {
    case A_SAMEQ:
    case A_EQUALQ:
    case A_STRICT_EQUALQ: return result_logic(args[ACT_ARG].type == T_NONE);
    case A_NOT_EQUALQ:
    case A_STRICT_NOT_EQUALQ: return result_logic(args[ACT_ARG].type != T_NONE);
    case A_MAKE:
    case A_TO:
    case A_REMOVE:
    case A_CLEAR: return NONE_CELL;
    default: raise_cannot_use(T_NONE, action);
  }
}

// ---- logic! ------------------------------------------------------------------------

static bool logic_of(const Cell* spec) {
  // Only none, false, integer 0 and decimal 0.0 give false. Every other type gives true, even an
  // empty string or block.
  switch (spec->type) {
    case T_NONE: return false;
    case T_LOGIC: return VAL_LOGIC(spec);
    case T_INTEGER: return VAL_INT(spec) != 0;
    case T_DECIMAL: return get_double(spec) != 0.0;
    default: return true;
  }
}

Cell* T_Logic(Cell* args, int action) {
  bool p = VAL_LOGIC(&args[ACT_VALUE]);
  const Cell* arg = &args[ACT_ARG];

  // The order of the checks matters. A non-logic argument to an equality action goes to
  // mismatched_equality before the none case is tried. So none counts as false only for the other
  // actions in this range, and any other type raises an error.
  if (action >= A_AND && action <= A_STRICT_NOT_EQUALQ) {
    bool q;
    if (arg->type == T_LOGIC) q = VAL_LOGIC(arg);
    else if (is_equality_action(action)) return mismatched_equality(action);
    else if (arg->type == T_NONE) q = false;
    else raise_type_error(ERR_EXPECT_SET, T_LOGIC, arg->type);
    switch (action) {
      case A_AND: return result_logic(p && q);
      case A_OR: return result_logic(p || q);
      case A_XOR:
      case A_NOT_EQUALQ:
      case A_STRICT_NOT_EQUALQ: return result_logic(p != q);
      // The remaining actions in the range answer p == q.
      default: return result_logic(p == q);
    }
  }

  switch (action) {
    case A_COMPLEMENT: return result_logic(!p);
    case A_RANDOM:
      // With the seed refinement, the logic seeds the generator and unset is answered. Otherwise
      // the lowest bit of the next random number picks the result.
      if (random_seed_flag(args)) {
        set_random_seed_logic(p);
        return UNSET_CELL;
      }
      return result_logic(next_random(random_secure_flag(args)) & 1);
    case A_MAKE:
    case A_TO: return result_logic(logic_of(arg));
    default: raise_cannot_use(T_LOGIC, action);
  }
}

// ---- char! -------------------------------------------------------------------------

static Cell* char_make(Cell* args) {
  const Cell* spec = &args[ACT_ARG];
  int32_t code;
  switch (spec->type) {
    // A char spec is copied unchanged. An integer, or a decimal that decimal_to_i32 can convert,
    // must be in 0-255. A string must have exactly one unit left from its position.
    case T_CHAR: args[ACT_VALUE] = *spec; return &args[ACT_VALUE];
    case T_INTEGER: code = VAL_INT(spec); break;
    case T_DECIMAL:
      if (!decimal_to_i32(get_double(spec), &code)) raise_error(ERR_OVERFLOW);
      break;
    case T_STRING:
      if (count_remaining_units(spec) == 1) {
        set_char(&args[ACT_VALUE], *VAL_BIN(spec));
        return &args[ACT_VALUE];
      }
      raise_error_arg(ERR_INVALID_ARG, spec);
    default: raise_error_arg(ERR_INVALID_ARG, spec);
  }
  // Out-of-range codes raise overflow. For example, 255 gives code 255, while 256 or -1 raises
  // overflow.
  if (code < 0 || code > 255) raise_error(ERR_OVERFLOW);
  set_char(&args[ACT_VALUE], (uint8_t)code);
  return &args[ACT_VALUE];
}

Cell* T_Char(Cell* args, int action) {
  Cell* v = &args[ACT_VALUE];
  const Cell* arg = &args[ACT_ARG];
  int32_t a = VAL_CHAR(v);
  // Arithmetic is done on unsigned 32 bits: only the low 8 bits are kept,
  // and unsigned wrap-around is defined whatever the second operand is.
  uint32_t r = 0;

  // POWER is refused. An integer, char or decimal (converted with saturation) becomes b, and any
  // other type goes to mismatched_comparison.
  if (action >= A_ADD && action <= A_MAXIMUM) {
    if (action == A_POWER) raise_cannot_use(T_CHAR, action);
    int32_t b;
    if (arg->type == T_INTEGER) b = VAL_INT(arg);
    else if (arg->type == T_CHAR) b = VAL_CHAR(arg);
    else if (arg->type == T_DECIMAL) b = decimal_to_i32_sat(get_double(arg));
    else return mismatched_comparison(action, v, arg);
    switch (action) {
      // Results keep only the low 8 bits. For example, code 250 + 10 = 260 leaves code 4.
      case A_ADD: r = (uint32_t)a + (uint32_t)b; break;
      case A_SUBTRACT:
        r = (uint32_t)a - (uint32_t)b;
        // A char minus a char gives an integer, not a char, but it is still masked. For example,
        // code 3 - code 5 answers 254, not -2.
        if (arg->type == T_CHAR) return result_int((int32_t)(r & 0xFF));
        break;
      case A_MULTIPLY: r = (uint32_t)a * (uint32_t)b; break;
      case A_DIVIDE:
        if (b == 0) raise_error(ERR_ZERO_DIVIDE);
        // Division is signed, so a negative divisor wraps. For example, 200 / -1 = -200, which
        // keeps the low byte 56.
        r = (uint32_t)(a / b);
        break;
      case A_REMAINDER:
        if (b == 0) raise_error(ERR_ZERO_DIVIDE);
        // When b is -1 the answer is 0, the same as a % -1. Since a is never negative, the
        // remainder has no negative sign to wrap.
        r = (uint32_t)(b == -1 ? 0 : a % b);
        break;
      case A_AND: r = (uint32_t)(a & b); break;
      case A_OR: r = (uint32_t)(a | b); break;
      case A_XOR: r = (uint32_t)(a ^ b); break;
      case A_SAMEQ:
      // Strict equality needs a char argument. Plain equality accepts an integer or decimal with
      // the same code, so code 65 equals integer 65.
      case A_STRICT_EQUALQ: return result_logic(arg->type == T_CHAR && a == b);
      case A_EQUALQ: return result_logic(a == b);
      case A_NOT_EQUALQ: return result_logic(a != b);
      case A_STRICT_NOT_EQUALQ: return result_logic(arg->type != T_CHAR || a != b);
      case A_GREATERQ: return result_logic(a > b);
      case A_LESSERQ: return result_logic(a < b);
      case A_GREATER_OR_EQUALQ: return result_logic(a >= b);
      case A_LESSER_OR_EQUALQ: return result_logic(a <= b);
      // The result becomes a char even if an integer argument won. For example, max of code 100
      // and integer 300 gives 300, which wraps to code 44.
      case A_MINIMUM: r = (uint32_t)(a <= b ? a : b); break;
      case A_MAXIMUM: r = (uint32_t)(a >= b ? a : b); break;
    }
    set_char(v, (uint8_t)r);
    return v;
  }

  switch (action) {
    // Negation wraps modulo 256, so code 1 becomes 255 and code 0 stays 0.
    case A_NEGATE: r = 0u - (uint32_t)a; break;
    case A_COMPLEMENT: r = ~(uint32_t)a; break;
    case A_RANDOM:
      if (random_seed_flag(args)) {
        set_random_seed((uint32_t)a);
        return UNSET_CELL;
      }
      r = (uint32_t)random_int_range(a, random_secure_flag(args));
      break;
    case A_ODDQ: return result_logic(a & 1);
    case A_EVENQ: return result_logic(!(a & 1));
    // Codes are unsigned, so negative? is always false and positive? is always true, even for code
    // 0.
    case A_NEGATIVEQ: return FALSE_CELL;
    case A_POSITIVEQ: return TRUE_CELL;
    case A_ZEROQ: return result_logic(a == 0);
    case A_MAKE:
    case A_TO: return char_make(args);
    default: raise_cannot_use(T_CHAR, action);
  }
  set_char(v, (uint8_t)r);
  return v;
}

// ---- rows ------------------------------------------------------------------------

static int compare_logic(const Cell* a, const Cell* b, bool) { return (int)VAL_LOGIC(a) - (int)VAL_LOGIC(b); }
// For a table size n, true files at n / 5 and false at 2 * (n / 5). For example, n = 100 gives 20
// and 40. Below n = 5 both land on 0.
static uint32_t hash_logic(const Cell* v, uint32_t n) { return VAL_LOGIC(v) ? n / 5 : 2 * (n / 5); }

static int compare_chars(const Cell* a, const Cell* b, bool case_sensitive) {
  int ca = VAL_CHAR(a), cb = VAL_CHAR(b);
  if (!case_sensitive) {
    // Without case sensitivity, both codes are mapped through upper_case_table before comparing.
    // The answer is -1, 0 or 1.
    ca = upper_case_table[ca];
    cb = upper_case_table[cb];
  }
  return (ca > cb) - (ca < cb);
}
// Chars compare without case, so they are filed without it.
static uint32_t hash_char(const Cell* v, uint32_t) { return upper_case_table[VAL_CHAR(v)]; }

// A construction written whole (#[none], #[true]) is one level of nesting
// in the molded text.
static void mold_none_cell(std::string& o, const Cell*, uint32_t flags) {
  // The level is entered only when the construction form is written.
  MoldLevel construct(mold_all_constructs(flags));
  o += mold_all_constructs(flags) ? "#[none]" : "none";
}

static void mold_logic_cell(std::string& o, const Cell* v, uint32_t flags) {
  bool all = mold_all_constructs(flags);
  MoldLevel construct(all);
  if (all) o += "#[";
  o += VAL_LOGIC(v) ? "true" : "false";
  if (all) o += ']';
}

static void mold_char_cell(std::string& o, const Cell* v, uint32_t flags) {
  // Form writes the raw byte. Mold leaves the char's written syntax to mold_char_text.
  if (flags & MOLD_FORM) o += (char)VAL_CHAR(v);
  else mold_char_text(o, VAL_CHAR(v));
}

extern const TypeRow none_row = {.actions = T_None, .mold = mold_none_cell};
extern const TypeRow logic_row = {
    .actions = T_Logic, .compare = compare_logic, .hash = hash_logic, .mold = mold_logic_cell};
extern const TypeRow char_row = {.actions = T_Char, .compare = compare_chars, .hash = hash_char, .mold = mold_char_cell};
