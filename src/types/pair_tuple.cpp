// pair! and tuple!.
//
// pair!   word 1: x, word 2: y, both signed 32-bit.  Component arithmetic
//         wraps on 32 bits (done on unsigned values so the wrap is defined);
//         only the one quotient that cannot be represented (least integer
//         divided by -1) raises overflow.  Pairs order by y, then x.
// tuple!  payload byte 0: length (0-10), bytes 1-10: components; bytes past
//         the length are kept zero so 1.2.3 equals 1.2.3.0.  Arithmetic
//         clamps every component to 0-255.
#include "boot_args.h"
#include "kernel/random.h"
#include "types/compare.h"
#include "types/number.h"
#include "typerow.h"
#include "mold.h"
#include "hash.h"
#include <cstring>

// ---- pair! ---------------------------------------------------------------------------

int compare_pairs(const Cell* a, const Cell* b) {
  // The y components are compared first, and as signed values, so 5x1 sorts before 0x2 and -3x0
  // sorts before 0x0.
  int32_t ay = VAL_PAIR_Y(a), by = VAL_PAIR_Y(b);
  if (ay != by) return ay < by ? -1 : 1;
  int32_t ax = VAL_PAIR_X(a), bx = VAL_PAIR_X(b);
  if (ax != bx) return ax < bx ? -1 : 1;
  return 0;
}

// Canonical symbols for the path words x and y; T_Pair passes them by address to canon_sym when it
// resolves a path selector.
static Sym sym_x, sym_y;

// Adding, subtracting and multiplying on uint32_t and casting back gives two's-complement
// wrap-around; for example, 2147483647 + 1 gives -2147483648.
static int32_t wrap_add(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
static int32_t wrap_sub(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
static int32_t wrap_mul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }
// Computed as 0 - a in unsigned arithmetic, so negating -2147483648 wraps back to -2147483648;
// absolute also uses this.
static int32_t wrap_neg(int32_t a) { return (int32_t)(0u - (uint32_t)a); }
// A divisor of -1 is handled apart because INT32_MIN / -1 cannot be represented in C++. Any other
// dividend is simply negated. Division truncates toward zero, so -7 / 2 gives -3.
static int32_t pair_div(int32_t a, int32_t b) {
  if (b == 0) raise_error(ERR_ZERO_DIVIDE);
  if (b == -1) {
    if (a == INT32_MIN) raise_error(ERR_OVERFLOW);
    return -a;
  }
  return a / b;
}
// A divisor of -1 always leaves remainder 0, so this answers 0 without evaluating INT32_MIN % -1.
// Otherwise the sign follows the dividend, so -7 % 2 gives -1.
static int32_t pair_rem(int32_t a, int32_t b) {
  if (b == 0) raise_error(ERR_ZERO_DIVIDE);
  return b == -1 ? 0 : a % b;
}
// A component computed in floating point, truncated; beyond 32 bits it
// cannot be represented at all, so that is an overflow rather than garbage.
static int32_t pair_from_double(double d) {
  // The value is truncated toward zero first: 3.9 gives 3 and -3.9 gives -3. A value such as 3e10
  // fails decimal_to_i32 and raises overflow.
  int32_t r;
  if (!decimal_to_i32(std::trunc(d), &r)) raise_error(ERR_OVERFLOW);
  return r;
}

// Index 1 is x and index 2 is y. Any other index, including 0 and negative ones, gives none rather
// than an error.
static Cell* pair_pick(int32_t index, const Cell* p) {
  if (index == 1) return result_int(VAL_PAIR_X(p));
  if (index == 2) return result_int(VAL_PAIR_Y(p));
  return NONE_CELL;
}

// Changes p in place by writing the component's bits into w1 or w2. Decimal data is truncated
// through pair_from_double. An index other than 1 or 2 raises out-of-range and names the index
// cell.
static Cell* pair_poke(Cell* p, const Cell* index, int32_t i, const Cell* data) {
  if (i != 1 && i != 2) raise_error_arg(ERR_OUT_OF_RANGE, index);
  int32_t n;
  if (data->type == T_INTEGER) n = VAL_INT(data);
  else if (data->type == T_DECIMAL) n = pair_from_double(get_double(data));
  else raise_error_arg(ERR_INVALID_ARG, data);
  if (i == 1) p->w1 = (uint32_t)n;
  else p->w2 = (uint32_t)n;
  return p;
}

// Serves both make and to, and writes into the ACT_VALUE slot. For example, integer 5 gives 5x5,
// decimal 2.9 gives 2x2, and none gives 0x0. A string must scan as exactly a pair.
static Cell* pair_make(Cell* args) {
  Cell* out = &args[ACT_VALUE];
  const Cell* spec = &args[ACT_ARG];
  switch (spec->type) {
    case T_NONE: set_pair(out, 0, 0); return out;
    case T_PAIR: *out = *spec; return out;
    case T_INTEGER: set_pair(out, VAL_INT(spec), VAL_INT(spec)); return out;
    case T_DECIMAL: {
      int32_t n = pair_from_double(get_double(spec));
      set_pair(out, n, n);
      return out;
    }
    case T_STRING: {
      Cell v;
      if (scan_text_value(spec, &v) && v.type == T_PAIR) { *out = v; return out; }
      raise_error_arg(ERR_INVALID_ARG, spec);
    }
    default: break;
  }
  // list! is excluded from the block forms. A block with no items left, or with more than two,
  // falls through to the invalid-arg error below.
  if (is_any_block(spec->type) && spec->type != T_LIST) {
    uint32_t n = count_remaining_units(spec);
    // Only the items from the block's current position are counted. With a single item, y stays 0,
    // so [3] gives 3x0 and [3 4.7] gives 3x4.
    if (n >= 1 && n <= 2) {
      const Cell* c = VAL_BLK(spec);
      int32_t xy[2] = {0, 0};
      for (uint32_t i = 0; i < n; i++) {
        if (c[i].type == T_INTEGER) xy[i] = VAL_INT(&c[i]);
        else if (c[i].type == T_DECIMAL) xy[i] = pair_from_double(get_double(&c[i]));
        else raise_error_arg(ERR_INVALID_ARG, &c[i]);
      }
      set_pair(out, xy[0], xy[1]);
      return out;
    }
  }
  raise_error_arg(ERR_INVALID_ARG, spec);
}

// The result is written back into the first argument's cell, p, which is also returned; x and y
// are read before any case changes it.
Cell* T_Pair(Cell* args, int action) {
  Cell* p = &args[ACT_VALUE];
  Cell* arg = &args[ACT_ARG];
  int32_t x = VAL_PAIR_X(p), y = VAL_PAIR_Y(p);

  // The order of the checks matters here. Equality is answered first. Then power through xor
  // cannot be used, and the ordered comparisons raise a type error. Only then is the argument
  // treated as an operand.
  if (action >= A_ADD && action <= A_MAXIMUM) {
    if (is_equality_action(action)) {
      // A non-pair argument goes to mismatched_equality instead of raising, so comparing a pair
      // with a number does not fail here.
      if (arg->type != T_PAIR) return mismatched_equality(action);
      bool eq = compare_pairs(p, arg) == 0;
      return result_logic((action == A_NOT_EQUALQ || action == A_STRICT_NOT_EQUALQ) ? !eq : eq);
    }
    if (action >= A_POWER && action <= A_XOR) raise_cannot_use(T_PAIR, action);
    if (action >= A_GREATERQ && action <= A_LESSER_OR_EQUALQ) raise_type_error(ERR_EXPECT_SET, T_PAIR, arg->type);

    if (arg->type == T_PAIR) {
      int32_t x2 = VAL_PAIR_X(arg), y2 = VAL_PAIR_Y(arg);
      switch (action) {
        case A_ADD: x = wrap_add(x, x2); y = wrap_add(y, y2); break;
        case A_SUBTRACT: x = wrap_sub(x, x2); y = wrap_sub(y, y2); break;
        case A_MULTIPLY: x = wrap_mul(x, x2); y = wrap_mul(y, y2); break;
        case A_DIVIDE:
          // Both divisor components are checked before anything is divided, so 6x4 / 2x0 raises
          // without computing either component.
          if (x2 == 0 || y2 == 0) raise_error(ERR_ZERO_DIVIDE);
          x = pair_div(x, x2); y = pair_div(y, y2);
          break;
        case A_REMAINDER:
          if (x2 == 0 || y2 == 0) raise_error(ERR_ZERO_DIVIDE);
          x = pair_rem(x, x2); y = pair_rem(y, y2);
          break;
        // Minimum and maximum work per component, not on whole pairs: the minimum of 1x5 and 3x2
        // is 1x2.
        case A_MINIMUM: x = x <= x2 ? x : x2; y = y <= y2 ? y : y2; break;
        case A_MAXIMUM: x = x >= x2 ? x : x2; y = y >= y2 ? y : y2; break;
      }
    } else if ((arg->type == T_INTEGER || arg->type == T_DECIMAL) && action <= A_REMAINDER) {
      // Decimal multiply and divide are done in double and truncated afterwards. So 3x4 * 1.5
      // gives 4x6, and 3x4 / 0.5 gives 6x8; dividing by 0.0 raises before any component is
      // computed.
      if (arg->type == T_DECIMAL && (action == A_MULTIPLY || action == A_DIVIDE)) {
        double d = get_double(arg);
        if (action == A_MULTIPLY) {
          x = pair_from_double((double)x * d);
          y = pair_from_double((double)y * d);
        } else {
          if (d == 0.0) raise_error(ERR_ZERO_DIVIDE);
          x = pair_from_double((double)x / d);
          y = pair_from_double((double)y / d);
        }
      } else {
        // Adding, subtracting or taking the remainder with a decimal first converts it through
        // decimal_to_i32_sat. After that it uses the same wrapping integer arithmetic as an
        // integer operand.
        int32_t n = arg->type == T_INTEGER ? VAL_INT(arg) : decimal_to_i32_sat(get_double(arg));
        switch (action) {
          case A_ADD: x = wrap_add(x, n); y = wrap_add(y, n); break;
          case A_SUBTRACT: x = wrap_sub(x, n); y = wrap_sub(y, n); break;
          case A_MULTIPLY: x = wrap_mul(x, n); y = wrap_mul(y, n); break;
          case A_DIVIDE:
            if (n == 0) raise_error(ERR_ZERO_DIVIDE);
            x = pair_div(x, n); y = pair_div(y, n);
            break;
          case A_REMAINDER:
            if (n == 0) raise_error(ERR_ZERO_DIVIDE);
            x = pair_rem(x, n); y = pair_rem(y, n);
            break;
        }
      }
    } else {
      raise_type_error(ERR_EXPECT_SET, T_PAIR, arg->type);
    }
    // The result replaces the pair in its argument cell.
    set_pair(p, x, y);
    return p;
  }

  switch (action) {
    case A_NEGATE: set_pair(p, wrap_neg(x), wrap_neg(y)); return p;
    case A_ABSOLUTE: set_pair(p, x < 0 ? wrap_neg(x) : x, y < 0 ? wrap_neg(y) : y); return p;
    // Each component draws its own value through random_int_range, bounded by that component
    // alone.
    case A_RANDOM: {
      bool secure = random_secure_flag(args);
      int32_t rx = random_int_range(x, secure);
      int32_t ry = random_int_range(y, secure);
      set_pair(p, rx, ry);
      return p;
    }
    // Both components must agree, so 1x2 is neither odd nor even.
    case A_ODDQ: return result_logic((x & 1) && (y & 1));
    case A_EVENQ: return result_logic(!(x & 1) && !(y & 1));
    case A_NEGATIVEQ: return result_logic(x < 0 && y < 0);
    // Zero counts as positive here, so 0x0 is both positive and zero.
    case A_POSITIVEQ: return result_logic(x >= 0 && y >= 0);
    case A_ZEROQ: return result_logic(x == 0 && y == 0);
    case A_FIRST: return result_int(x);
    case A_SECOND: return result_int(y);
    case A_PICK: {
      int32_t i;
      // An index argument that index_arg rejects makes pick answer none, while poke with the same
      // index raises out-of-range.
      if (!index_arg(arg, &i)) return NONE_CELL;
      return pair_pick(i, p);
    }
    case A_POKE: {
      int32_t i;
      if (!index_arg(arg, &i)) raise_error_arg(ERR_OUT_OF_RANGE, arg);
      return pair_poke(p, arg, i, &args[ARG_poke::data]);
    }
    // Only the words x and y resolve to a field. An integer selector is used as it stands, so 0
    // reads none but raises out-of-range when stored.
    case A_PATH: {
      int32_t i;
      if (is_word_kind(arg->type)) {
        Sym s = VAL_CANON(arg);
        if (s == canon_sym(&sym_x, "x")) i = 1;
        else if (s == canon_sym(&sym_y, "y")) i = 2;
        else raise_error_arg(ERR_INVALID_PATH, arg);
      } else if (arg->type == T_INTEGER) i = VAL_INT(arg);
      else raise_error_arg(ERR_INVALID_PATH, arg);
      Cell* store = &args[ACT_PATH_STORE];
      // A store value that is unset or end marks a read; any other value is written into the pair.
      if (store->type != T_UNSET && store->type != T_END) return pair_poke(p, arg, i, store);
      return pair_pick(i, p);
    }
    case A_MAKE:
    case A_TO: return pair_make(args);
    default: raise_cannot_use(T_PAIR, action);
  }
}

// ---- tuple! --------------------------------------------------------------------------

int compare_tuples(const Cell* a, const Cell* b) {
  int n = tuple_len(a) > tuple_len(b) ? tuple_len(a) : tuple_len(b);
  const uint8_t* pa = tuple_bytes(a);
  const uint8_t* pb = tuple_bytes(b);
  for (int i = 0; i < n; i++)
    if (pa[i] != pb[i]) return (int)pa[i] - (int)pb[i];
  return 0;
}

// Saturates the value instead of wrapping it: 200 + 100 gives 255, and 3 - 5 gives 0.
static uint8_t clamp_byte(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : (uint8_t)v; }
static uint8_t clamp_byte_d(double v) { return v <= 0.0 ? 0 : v >= 255.0 ? 255 : (uint8_t)v; }

// Clears the components beyond the length, keeping the equality invariant.
static void tuple_set_length(Cell* t, int n) {
  uint8_t* b = tuple_bytes(t);
  for (int i = n; i < TUPLE_MAX; i++) b[i] = 0;
  set_tuple_len(t, n);
}

// Copies n component bytes and sets the length. bytes may be null only when n is 0, because memcpy
// is then skipped.
static void init_tuple(Cell* out, const uint8_t* bytes, int n) {
  set_cell(out, T_TUPLE);
  if (n) memcpy(tuple_bytes(out), bytes, (size_t)n);
  set_tuple_len(out, n);
}

// Binary and issue sources take at most TUPLE_MAX bytes and drop the rest. Block integers are cast
// to a byte and not clamped, so 300 becomes 44 and -1 becomes 255; an integer past the tenth
// raises out-of-range on that item.
static Cell* tuple_make(Cell* args) {
  Cell* out = &args[ACT_VALUE];
  const Cell* spec = &args[ACT_ARG];
  switch (spec->type) {
    case T_TUPLE: *out = *spec; return out;
    case T_STRING: {
      Cell v;
      if (scan_text_value(spec, &v) && v.type == T_TUPLE) { *out = v; return out; }
      raise_error_arg(ERR_INVALID_ARG, spec);
    }
    case T_BINARY:
    case T_ISSUE: {
      uint32_t n = count_remaining_units(spec);
      if (n > TUPLE_MAX) n = TUPLE_MAX;
      init_tuple(out, n ? VAL_BIN(spec) : nullptr, (int)n);
      return out;
    }
    default: break;
  }
  if (!is_any_block(spec->type) || spec->type == T_LIST) raise_error_arg(ERR_INVALID_ARG, spec);
  uint8_t bytes[TUPLE_MAX] = {0};
  int n = 0;
  uint32_t count = count_remaining_units(spec);
  const Cell* c = count ? VAL_BLK(spec) : nullptr;
  for (uint32_t k = 0; k < count; k++, c++) {
    if (c->type != T_INTEGER) raise_error_arg(ERR_INVALID_ARG, c);
    if (n == TUPLE_MAX) raise_error_arg(ERR_OUT_OF_RANGE, c);
    bytes[n++] = (uint8_t)VAL_INT(c);
  }
  init_tuple(out, bytes, n);
  return out;
}

static Cell* tuple_poke(Cell* t, const Cell* index, const Cell* data) {
  int32_t i;
  if (!index_arg(index, &i)) raise_error_arg(ERR_INVALID_ARG, index);
  if (i < 1 || i > tuple_len(t)) raise_error_arg(ERR_OUT_OF_RANGE, index);
  if (data->type == T_NONE) tuple_set_length(t, i - 1);
  else if (data->type == T_INTEGER) tuple_bytes(t)[i - 1] = clamp_byte(VAL_INT(data));
  else raise_error_arg(ERR_INVALID_ARG, data);
  return t;
}

// Unlike pair pick, an index that index_arg rejects raises invalid-arg; an index past the length
// gives none.
static Cell* tuple_pick(Cell* t, const Cell* index) {
  int32_t i;
  if (!index_arg(index, &i)) raise_error_arg(ERR_INVALID_ARG, index);
  if (i < 1 || i > tuple_len(t)) return NONE_CELL;
  return result_int(tuple_bytes(t)[i - 1]);
}

// Like T_Pair, the action works on the tuple in the argument cell and returns that cell; n and b
// are the length and the component bytes as read on entry.
Cell* T_Tuple(Cell* args, int action) {
  Cell* t = &args[ACT_VALUE];
  Cell* arg = &args[ACT_ARG];
  int n = tuple_len(t);
  uint8_t* b = tuple_bytes(t);

  if (action >= A_ADD && action <= A_MAXIMUM) {
    if (is_equality_action(action) && arg->type != T_TUPLE) return mismatched_equality(action);
    int32_t v = 0;
    double d = 0.0;
    bool is_dec = false;
    const uint8_t* other = nullptr;
    if (arg->type == T_INTEGER) v = VAL_INT(arg);
    else if (arg->type == T_DECIMAL) { d = get_double(arg); v = decimal_to_i32_sat(d); is_dec = true; }
    else if (arg->type == T_TUPLE) {
      other = tuple_bytes(arg);
      // A longer tuple argument lengthens t first, so the loop covers all of its components. The
      // missing bytes of t are already zero, so 1.2 + 1.1.1 gives 2.3.1.
      if (tuple_len(arg) > n) { n = tuple_len(arg); set_tuple_len(t, n); }
    } else raise_error_arg(ERR_INVALID_ARG, arg);

    // Actions from A_SAMEQ up are comparisons and accept only a tuple argument; the ordering comes
    // from compare_tuples.
    if (action >= A_SAMEQ) {
      if (!other) raise_error_arg(ERR_INVALID_ARG, arg);
      return comparison_result(action, compare_tuples(t, arg), t, arg);
    }
    if (action == A_POWER) raise_cannot_use(T_TUPLE, action);
    if ((action == A_DIVIDE || action == A_REMAINDER) && !other) {
      // For a decimal divide the double itself is tested, so 0.5 is accepted. Every other scalar
      // case tests the converted integer v. Zero components of a tuple divisor are caught per
      // component in the loop.
      if ((is_dec && action == A_DIVIDE) ? d == 0.0 : v == 0) raise_error(ERR_ZERO_DIVIDE);
    }
    for (int i = 0; i < n; i++) {
      int64_t a = b[i];
      // A tuple operand's bytes past its own length are zero, so 5.5.5 - 1.1 gives 4.4.5.
      int64_t w = other ? other[i] : v;
      switch (action) {
        case A_ADD: b[i] = clamp_byte(a + w); break;
        case A_SUBTRACT: b[i] = clamp_byte(a - w); break;
        case A_MULTIPLY:
          // A decimal factor multiplies in double and truncates: 10.20.30 * 1.5 gives 15.30.45,
          // and 200 * 1.5 clamps to 255.
          b[i] = (is_dec && !other) ? clamp_byte_d(std::trunc((double)a * d)) : clamp_byte(a * w);
          break;
        case A_DIVIDE:
          // 10.20.30 / 0.5 gives 20.40.60, and a negative decimal divisor clamps every component
          // to 0.
          if (is_dec && !other) b[i] = clamp_byte_d(std::trunc((double)a / d));
          else {
            if (w == 0) raise_error(ERR_ZERO_DIVIDE);
            b[i] = clamp_byte(a / w);
          }
          break;
        case A_REMAINDER:
          if (w == 0) raise_error(ERR_ZERO_DIVIDE);
          b[i] = clamp_byte(a % w);
          break;
        // The clamp matters because v may be outside 0-255: or with 256 gives 255, and and with -1
        // leaves the byte unchanged.
        case A_AND: b[i] = clamp_byte(a & w); break;
        case A_OR: b[i] = clamp_byte(a | w); break;
        case A_XOR: b[i] = clamp_byte(a ^ w); break;
      }
    }
    return t;
  }

  switch (action) {
    case A_COMPLEMENT:
      // Only the first n bytes are flipped, so bytes past the length stay zero.
      for (int i = 0; i < n; i++) b[i] = (uint8_t)~b[i];
      return t;
    case A_RANDOM: {
      bool secure = random_secure_flag(args);
      // Each nonzero component becomes a value from 0 to one less than itself, by taking a modulo.
      // Zero components stay zero, which keeps the modulo away from division by zero.
      for (int i = 0; i < n; i++)
        if (b[i]) b[i] = (uint8_t)(next_random(secure) % b[i]);
      return t;
    }
    case A_ZEROQ:
      for (int i = 0; i < n; i++)
        if (b[i]) return FALSE_CELL;
      return TRUE_CELL;
    case A_LENGTHQ: return result_int(n);
    // A position past the length raises out-of-range and names the position: third of 1.2 raises
    // with 3.
    case A_FIRST: case A_SECOND: case A_THIRD: case A_FOURTH: case A_FIFTH:
    case A_SIXTH: case A_SEVENTH: case A_EIGHTH: case A_NINTH: case A_TENTH: {
      int i = action - A_FIRST + 1;
      if (i > n) {
        Cell idx;
        set_integer(&idx, i);
        raise_error_arg(ERR_OUT_OF_RANGE, &idx);
      }
      return result_int(b[i - 1]);
    }
    // An empty tuple raises out-of-range and names 0.
    case A_LAST:
      if (n == 0) {
        Cell idx;
        set_integer(&idx, 0);
        raise_error_arg(ERR_OUT_OF_RANGE, &idx);
      }
      return result_int(b[n - 1]);
    case A_PICK: return tuple_pick(t, arg);
    case A_POKE: return tuple_poke(t, arg, &args[ARG_poke::data]);
    case A_PATH: {
      Cell* store = &args[ACT_PATH_STORE];
      if (store->type != T_UNSET && store->type != T_END) return tuple_poke(t, arg, store);
      return tuple_pick(t, arg);
    }
    case A_MAKE:
    case A_TO: return tuple_make(args);
    default: raise_cannot_use(T_TUPLE, action);
  }
}

// ---- rows ------------------------------------------------------------------------

static void mold_pair_cell(std::string& o, const Cell* v, uint32_t) {
  mold_int(o, VAL_PAIR_X(v));
  o += 'x';
  mold_int(o, VAL_PAIR_Y(v));
}

// At least three components are written, so a length-2 tuple 1.2 molds as 1.2.0 and an empty one
// as 0.0.0.
static void mold_tuple_cell(std::string& o, const Cell* v, uint32_t) {
  int n = tuple_len(v);
  if (n < 3) n = 3;
  if (n > TUPLE_MAX) n = TUPLE_MAX;
  for (int i = 0; i < n; i++) {
    if (i) o += '.';
    mold_int(o, tuple_bytes(v)[i]);
  }
}

static int compare_pair_cells(const Cell* a, const Cell* b, bool) { return compare_pairs(a, b); }
// The raw x and y words are combined with xor, so 3x3 and 5x5 both hash to 0.
static uint32_t hash_pair(const Cell* v, uint32_t) { return v->w2 ^ v->w1; }
static int compare_tuple_cells(const Cell* a, const Cell* b, bool) { return compare_tuples(a, b); }
// A tuple equals one that only adds zeros (1.2.3 = 1.2.3.0): hashed
// without its trailing zeros.
static uint32_t hash_tuple(const Cell* v, uint32_t) {
  const uint8_t* b = tuple_bytes(v);
  uint32_t n = (uint32_t)tuple_len(v);
  while (n > 0 && b[n - 1] == 0) n--;
  return hash_bytes_nocase(b, n);
}

// No construct hook is set in either row.
extern const TypeRow pair_row = {
    .actions = T_Pair, .compare = compare_pair_cells, .hash = hash_pair, .mold = mold_pair_cell};
extern const TypeRow tuple_row = {
    .actions = T_Tuple, .compare = compare_tuple_cells, .hash = hash_tuple, .mold = mold_tuple_cell};
