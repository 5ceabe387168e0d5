// integer!, decimal! and money!: the arithmetic of the language.
//
// integer!  word 1: signed 32-bit value.  Every operation is checked exactly
//           (compiler overflow builtins) and raises overflow rather than wrap.
// decimal!  words 1-2: an IEEE double.  Comparisons use near-equality, so
//           values a few units in the last place apart are equal.
// money!    words 1-2: the amount as a double; word 3: currency, up to three
//           bytes, NUL-padded (empty for none).
//
// Mixed arithmetic goes to the wider datatype: integer to decimal, numbers
// to money, and add/multiply with a pair, tuple, time or date swap their
// arguments and let that datatype's handler answer.
#include "boot_args.h"
#include "kernel/random.h"
#include "kernel/scan.h"
#include "types/number.h"
#include "types/compare.h"
#include "typerow.h"
#include "mold.h"
#include <algorithm>
#include <charconv>
#include <cstring>
#include <strings.h>

// ---- shared numeric helpers ------------------------------------------------------

bool random_seed_flag(const Cell* args) { return is_true(&args[ARG_random::seed]); }
bool random_secure_flag(const Cell* args) { return is_true(&args[ARG_random::secure]); }

// Halves-of-ulp test: d is a sixteenth of the difference, and a + d or b + d rounds back to the
// same double only when d is below about half a unit in the last place, so values up to roughly
// eight units apart count as equal.
bool decimals_near_equal(double a, double b) {
  // Each step must be rounded to a double: x86-64 arithmetic is SSE2 (no
  // extended precision) and the build forbids fused multiply-adds.
  double d = a * 0.0625 - b * 0.0625;
  double sb = b + d;
  double sa = a - d;
  // Example: a = 1.0, b = 1.0 + 2^-52 gives d = -2^-56, far below half an ulp of either, so both
  // sums round back and the answer is true; a difference of sixteen ulps leaves d a whole ulp and
  // the answer false.
  return sb - b == 0.0 && sa - a == 0.0;
}

void check_finite(double x) {
  // std::isfinite is false for both infinities and NaN, so a NaN from pow or fmod also raises
  // overflow here.
  if (!std::isfinite(x)) raise_error(ERR_OVERFLOW);
}

static bool is_blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool scan_text_value(const Cell* text, Cell* out) {
  // Non-string cells are never scanned; callers treat false as an invalid argument.
  if (!is_any_string(text->type)) return false;
  uint32_t n = count_remaining_units(text);
  // The length is counted from the text's index, and an empty remainder points at a literal empty
  // string so the cell's data is not touched.
  const uint8_t* p = n ? VAL_BIN(text) : (const uint8_t*)"";
  while (n && is_blank(*p)) { p++; n--; }
  while (n && is_blank(p[n - 1])) n--;
  // A text that is empty or only blanks is not a value.
  if (n == 0) return false;
  size_t used = 0;
  // used reports how many bytes the scanner consumed; everything after it must be blank, so "12
  // 13" or "12x" is refused.
  if (!scan_one_value(p, n, out, &used)) return false;
  for (size_t i = used; i < n; i++)
    if (!is_blank(p[i])) return false;
  return true;
}

// An optional sign, then digits and ' separators: the text of an integer
// literal, whatever its size.
static bool looks_like_integer_text(const Cell* text) {
  // Counts from the text's index, like scan_text_value, so both look at the same characters.
  uint32_t n = count_remaining_units(text);
  const uint8_t* p = n ? VAL_BIN(text) : nullptr;
  uint32_t i = 0;
  while (i < n && is_blank(p[i])) i++;
  if (i < n && (p[i] == '+' || p[i] == '-')) i++;
  bool digits = false;
  // The loop stops at the first blank, and the check below then requires only blanks after it, so
  // "1 2" is not integer text.
  for (; i < n && !is_blank(p[i]); i++) {
    if (p[i] >= '0' && p[i] <= '9') digits = true;
    else if (p[i] != '\'') return false;
  }
  while (i < n && is_blank(p[i])) i++;
  // Examples: "-1'000'000'000'000" is true; "+" or "'" alone is false because no digit was seen;
  // "1.5" is false at the '.'.
  return digits && i == n;
}

static bool is_hex_digit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
static int hex_value(uint8_t c) {
  // Only called after is_hex_digit; OR with 0x20 lowers 'A'..'F' to 'a'..'f', so 'C' and 'c' both
  // give 12.
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// ---- integer! ----------------------------------------------------------------------

static Cell* integer_make(Cell* args) {
  Cell* out = &args[ACT_VALUE];
  const Cell* spec = &args[ACT_ARG];
  int32_t r = 0;
  switch (spec->type) {
    case T_NONE: r = 0; break;
    case T_ISSUE: {
      uint32_t n = count_remaining_units(spec);
      // Only the first eight characters are read and checked; the rest of a longer issue is
      // ignored.
      if (n > 8) n = 8;
      const uint8_t* p = n ? VAL_BIN(spec) : nullptr;
      // An empty issue has no digits to read and is refused.
      if (n == 0) raise_error_arg(ERR_INVALID_ARG, spec);
      uint32_t u = 0;
      for (uint32_t i = 0; i < n; i++) {
        if (!is_hex_digit(p[i])) raise_error_arg(ERR_INVALID_ARG, spec);
        u = (u << 4) | (uint32_t)hex_value(p[i]);
      }
      // The cast keeps the bit pattern, so #FFFFFFFF makes -1 and #80000000 makes the lowest
      // integer.
      r = (int32_t)u;
      break;
    }
    case T_BINARY: {
      uint32_t n = count_remaining_units(spec);
      // The first four bytes are read most significant first: #{0102} gives 258, and an empty
      // binary gives 0.
      if (n > 4) n = 4;
      const uint8_t* p = n ? VAL_BIN(spec) : nullptr;
      uint32_t u = 0;
      for (uint32_t i = 0; i < n; i++) u = (u << 8) | p[i];
      r = (int32_t)u;
      break;
    }
    case T_LOGIC: r = VAL_LOGIC(spec) ? 1 : 0; break;
    case T_INTEGER: r = VAL_INT(spec); break;
    case T_CHAR: r = VAL_CHAR(spec); break;
    // Only word 1 of the time is taken; decimal_make also adds word 2 scaled by 1e-9, which is
    // dropped here.
    case T_TIME: r = (int32_t)spec->w1; break;
    case T_DECIMAL:
      // decimal_to_i32 truncates toward zero (-2.7 gives -2) and fails for NaN or anything outside
      // 32 bits.
      if (!decimal_to_i32(get_double(spec), &r)) raise_error(ERR_OVERFLOW);
      break;
    default:
      // Every string datatype is scanned here, unlike decimal and money, which accept only string!
      // itself.
      if (is_any_string(spec->type)) {
        Cell v;
        if (scan_text_value(spec, &v)) {
          if (v.type == T_INTEGER) { r = VAL_INT(&v); break; }
          if (v.type == T_DECIMAL) {
            // An integer literal too long for 32 bits stays the decimal the
            // scanner made; a decimal literal is truncated.
            if (looks_like_integer_text(spec)) { *out = v; return out; }
            // Example: "2.7" scans as a decimal that is not integer text, so it becomes 2.
            if (!decimal_to_i32(get_double(&v), &r)) raise_error(ERR_OVERFLOW);
            break;
          }
        }
      }
      // Reached by datatypes with no case above and by text that scans as anything but an integer
      // or decimal.
      raise_error_arg(ERR_INVALID_ARG, spec);
  }
  set_integer(out, r);
  return out;
}

Cell* T_Integer(Cell* args, int action) {
  Cell* v = &args[ACT_VALUE];
  Cell* arg = &args[ACT_ARG];
  int32_t a = VAL_INT(v);
  int32_t b = 0, r = 0;

  // Two-argument actions share one path: the argument is reduced to a 32-bit b, or the frame is
  // handed to another handler.
  if (action >= A_ADD && action <= A_MAXIMUM) {
    // A char argument takes part as its code, but strict equality still tells it apart from an
    // integer.
    if (arg->type == T_INTEGER) b = VAL_INT(arg);
    else if (arg->type == T_CHAR) b = VAL_CHAR(arg);
    else {
      // A non-decimal in an equality action answers at once; strict equality with a decimal is
      // false, and the other three fall through to the decimal comparison below.
      if (is_equality_action(action)) {
        if (arg->type != T_DECIMAL) return mismatched_equality(action);
        if (action == A_STRICT_EQUALQ) return FALSE_CELL;
        if (action == A_STRICT_NOT_EQUALQ) return TRUE_CELL;
      }
      if (action == A_ADD || action == A_MULTIPLY) {
        // Example: 2 + 1.5 becomes 1.5 + 2, so T_Decimal answers; a datatype whose handler cannot
        // take an integer raises there.
        swap_args(args);
        return dispatch_action(args, action);
      }
      if (action == A_SUBTRACT && arg->type == T_MONEY) {
        // Integer minus money turns the integer into money with the argument's currency, so 5 -
        // USD$2 answers USD$3.00.
        set_money(v, (double)a, arg->w3);
        return T_Money(args, action);
      }
      if (arg->type == T_DECIMAL &&
          (action == A_SUBTRACT || action == A_DIVIDE || action == A_REMAINDER || action == A_POWER ||
           action == A_SAMEQ || action == A_EQUALQ || action == A_NOT_EQUALQ || action >= A_GREATERQ)) {
        // The integer becomes a decimal in its own frame slot, so T_Decimal's near-equality and
        // ordering apply to the mixed pair.
        set_decimal(v, (double)a);
        return T_Decimal(args, action);
      }
      raise_type_error(ERR_EXPECT_SET, T_INTEGER, arg->type);
    }

    switch (action) {
      case A_ADD:
        if (__builtin_add_overflow(a, b, &r)) raise_error(ERR_OVERFLOW);
        break;
      case A_SUBTRACT:
        if (__builtin_sub_overflow(a, b, &r)) raise_error(ERR_OVERFLOW);
        break;
      case A_MULTIPLY:
        if (__builtin_mul_overflow(a, b, &r)) raise_error(ERR_OVERFLOW);
        break;
      case A_DIVIDE:
        if (b == 0) raise_error(ERR_ZERO_DIVIDE);
        // a / -1 is negation; doing it with a checked subtraction raises overflow for the lowest
        // integer instead of dividing.
        if (b == -1) {
          if (__builtin_sub_overflow(0, a, &r)) raise_error(ERR_OVERFLOW);
          break;
        }
        // Exact quotients stay integers (6 / 2 is 3); inexact ones become decimal (7 / 2 is 3.5).
        if (a % b == 0) { r = a / b; break; }
        set_decimal(v, (double)a);
        set_decimal(arg, (double)b);
        return T_Decimal(args, action);
      case A_REMAINDER:
        if (b == 0) raise_error(ERR_ZERO_DIVIDE);
        // Any remainder by -1 is 0, and answering it directly avoids evaluating the lowest integer
        // % -1; otherwise the sign follows a, so -7 // 2 gives -1.
        r = (b == -1) ? 0 : a % b;
        break;
      case A_POWER:
        // Power is always computed as a decimal, so 2 ** 3 answers 8.0.
        set_decimal(v, (double)a);
        set_decimal(arg, (double)b);
        return T_Decimal(args, action);
      case A_AND: r = a & b; break;
      case A_OR: r = a | b; break;
      case A_XOR: r = a ^ b; break;
      case A_SAMEQ:
      case A_EQUALQ: return result_logic(a == b);
      case A_STRICT_EQUALQ: return result_logic(arg->type == T_INTEGER && a == b);
      case A_NOT_EQUALQ: return result_logic(a != b);
      case A_STRICT_NOT_EQUALQ: return result_logic(arg->type != T_INTEGER || a != b);
      case A_GREATERQ: return result_logic(a > b);
      case A_LESSERQ: return result_logic(a < b);
      case A_GREATER_OR_EQUALQ: return result_logic(a >= b);
      case A_LESSER_OR_EQUALQ: return result_logic(a <= b);
      case A_MINIMUM: r = a <= b ? a : b; break;
      case A_MAXIMUM: r = b <= a ? a : b; break;
    }
    set_integer(v, r);
    return v;
  }

  switch (action) {
    case A_NEGATE:
      // Negating the lowest integer has no 32-bit result and raises overflow.
      if (__builtin_sub_overflow(0, a, &r)) raise_error(ERR_OVERFLOW);
      break;
    case A_COMPLEMENT: r = ~a; break;
    case A_ABSOLUTE:
      if (a >= 0) r = a;
      else if (__builtin_sub_overflow(0, a, &r)) raise_error(ERR_OVERFLOW);
      break;
    case A_RANDOM:
      if (random_seed_flag(args)) {
        // With /seed the value's bits seed the generator and the action answers unset instead of a
        // number.
        set_random_seed((uint32_t)a);
        return UNSET_CELL;
      }
      r = random_int_range(a, random_secure_flag(args));
      break;
    // a & 1 reads the two's complement low bit, so -3 is odd and -4 even.
    case A_ODDQ: return result_logic(a & 1);
    case A_EVENQ: return result_logic(!(a & 1));
    case A_NEGATIVEQ: return result_logic(a < 0);
    case A_POSITIVEQ: return result_logic(a > 0);
    case A_ZEROQ: return result_logic(a == 0);
    case A_MAKE:
    case A_TO: return integer_make(args);
    default: raise_cannot_use(v->type, action);
  }
  set_integer(v, r);
  return v;
}

// ---- decimal! ----------------------------------------------------------------------

// m * 10^e by repeated steps, so each step can be checked; a fractional part
// of e has no effect.  Once m is 0 further steps cannot change it, so the
// loop stops there (a huge e would otherwise spin for a very long time).
static double scale_by_ten(double m, double e) {
  // Example: m = 1.5, e = 2 runs twice: 15, then 150; e = 2.7 also runs twice, leaving 0.7 unused.
  while (e >= 1.0 && m != 0.0) {
    m *= 10.0;
    check_finite(m);
    e -= 1.0;
  }
  // A tiny m can underflow to 0 here, which ends the loop.
  while (e <= -1.0 && m != 0.0) {
    m *= 0.1;
    check_finite(m);
    e += 1.0;
  }
  return m;
}

static double block_number(const Cell* c) {
  if (c->type == T_INTEGER) return (double)VAL_INT(c);
  if (c->type == T_DECIMAL) return get_double(c);
  // Only integers and decimals may appear in the [mantissa exponent] block.
  raise_error_arg(ERR_INVALID_ARG, c);
}

static Cell* decimal_make(Cell* args) {
  Cell* out = &args[ACT_VALUE];
  const Cell* spec = &args[ACT_ARG];
  double d = 0.0;
  switch (spec->type) {
    case T_DECIMAL: d = get_double(spec); break;
    case T_INTEGER: d = (double)VAL_INT(spec); break;
    case T_CHAR: d = (double)VAL_CHAR(spec); break;
    case T_LOGIC: d = VAL_LOGIC(spec) ? 1.0 : 0.0; break;
    // Each word is read as signed 32 bits; word 2 is scaled by 1e-9 and added to word 1.
    case T_TIME: d = (double)(int32_t)spec->w1 + (double)(int32_t)spec->w2 * 1e-9; break;
    case T_STRING: {
      Cell v;
      if (scan_text_value(spec, &v)) {
        if (v.type == T_DECIMAL) { d = get_double(&v); break; }
        if (v.type == T_INTEGER) { d = (double)VAL_INT(&v); break; }
      }
      raise_error_arg(ERR_INVALID_ARG, spec);
    }
    default:
      // A block (not a list) with exactly two values from its index: [15 -1] makes 1.5.
      if (is_any_block(spec->type) && spec->type != T_LIST && count_remaining_units(spec) == 2) {
        const Cell* c = VAL_BLK(spec);
        double m = block_number(&c[0]);
        double e = block_number(&c[1]);
        d = scale_by_ten(m, e);
        break;
      }
      raise_error_arg(ERR_INVALID_ARG, spec);
  }
  set_decimal(out, d);
  return out;
}

// Also serves money (the first argument keeps its datatype and currency).
Cell* T_Decimal(Cell* args, int action) {
  Cell* v = &args[ACT_VALUE];
  Cell* arg = &args[ACT_ARG];
  // Money keeps its amount in the same words, so this read serves both datatypes.
  double x = get_double(v);
  double y = 0.0, r = 0.0;

  if (action >= A_ADD && action <= A_MAXIMUM) {
    // Decimal plus or times one of these datatypes lets that datatype's handler answer, with the
    // decimal as its argument.
    if ((arg->type == T_TIME || arg->type == T_MONEY || arg->type == T_PAIR) &&
        (action == A_ADD || action == A_MULTIPLY)) {
      swap_args(args);
      return dispatch_action(args, action);
    }
    if (arg->type == T_DECIMAL) y = get_double(arg);
    else if (arg->type == T_MONEY && action == A_SUBTRACT) {
      y = get_double(arg);
      // Money from here on; the range is checked on the difference.
      set_cell(v, T_MONEY, 0, 0, arg->w3);
      put_double(v, x);
    } else if (arg->type == T_INTEGER) y = (double)VAL_INT(arg);
    else {
      // Mismatched equality answers; every other action with an unhandled datatype raises.
      if (is_equality_action(action)) return mismatched_equality(action);
      raise_cannot_use(v->type, action);
    }

    switch (action) {
      case A_ADD: r = x + y; break;
      case A_SUBTRACT: r = x - y; break;
      case A_MULTIPLY: r = x * y; break;
      case A_DIVIDE:
        if (y == 0.0) raise_error(ERR_ZERO_DIVIDE);
        r = x / y;
        break;
      case A_REMAINDER:
        if (y == 0.0) raise_error(ERR_ZERO_DIVIDE);
        // fmod keeps the sign of x: -7.5 // 2 gives -1.5.
        r = std::fmod(x, y);
        break;
      case A_POWER:
        // A zero base answers 0 before the exponent is checked, so 0 ** 0 answers 0; a negative
        // base with a fractional exponent gives NaN and raises overflow below.
        if (x == 0.0) { put_double(v, 0.0); return v; }
        if (y == 0.0) { put_double(v, 1.0); return v; }
        r = std::pow(x, y);
        break;
      case A_AND: case A_OR: case A_XOR:
        raise_cannot_use(v->type, action);
      default: {
        // c is 0 for near-equal values and the exact difference otherwise, so ordering uses the
        // same tolerance: 1.0 and 1.0 plus one ulp are neither greater nor lesser.
        double c = decimals_near_equal(x, y) ? 0.0 : x - y;
        switch (action) {
          case A_SAMEQ:
          case A_EQUALQ: return result_logic(c == 0.0);
          // The argument's datatype is compared as given, so 1.0 strictly equals 1 is false
          // although y was converted.
          case A_STRICT_EQUALQ: return result_logic(v->type == arg->type && c == 0.0);
          case A_NOT_EQUALQ: return result_logic(c != 0.0);
          case A_STRICT_NOT_EQUALQ: return result_logic(v->type != arg->type || c != 0.0);
          case A_GREATERQ: return result_logic(c > 0.0);
          case A_LESSERQ: return result_logic(c < 0.0);
          case A_GREATER_OR_EQUALQ: return result_logic(c >= 0.0);
          case A_LESSER_OR_EQUALQ: return result_logic(c <= 0.0);
          // Near-equal values answer the first, as do equal ones.
          case A_MINIMUM: put_double(v, c <= 0.0 ? x : y); return v;
          case A_MAXIMUM: put_double(v, c >= 0.0 ? x : y); return v;
        }
      }
    }
    check_finite(r);
    // Results that stay money, such as a sum or difference, must also keep within the money range.
    if (v->type == T_MONEY) check_money_amount(r);
    put_double(v, r);
    return v;
  }

  switch (action) {
    // Negation and absolute value cannot leave the symmetric money range, so they skip the checks.
    case A_NEGATE: put_double(v, -x); return v;
    case A_COMPLEMENT: {
      int32_t i;
      if (!decimal_to_i32(x, &i)) raise_error(ERR_OVERFLOW);
      // Complement truncates to 32 bits and answers an integer, not a decimal.
      return result_int(~i);
    }
    case A_ABSOLUTE: put_double(v, std::fabs(x)); return v;
    case A_RANDOM: {
      // Values above the integer range are clamped; decimal_to_i32_sat handles the low side and
      // NaN.
      double n = x > 2147483647.0 ? 2147483647.0 : x;
      int32_t i = decimal_to_i32_sat(n);
      // A value that truncates to 0, such as 0.5, answers itself unchanged.
      if (i == 0) return v;
      put_double(v, (double)random_int_range(i, random_secure_flag(args)));
      return v;
    }
    // The lowest bit of the integral part: fmod keeps it exactly, and never
    // converts an out-of-range double to an integer.
    case A_ODDQ: return result_logic(std::fmod(std::trunc(x), 2.0) != 0.0);
    // Example: -4.5 truncates to -4, fmod gives -0.0, which equals 0.0, so it is even.
    case A_EVENQ: return result_logic(std::fmod(std::trunc(x), 2.0) == 0.0);
    case A_NEGATIVEQ: return result_logic(x < 0.0);
    case A_POSITIVEQ: return result_logic(x > 0.0);
    case A_ZEROQ: return result_logic(x == 0.0);
    case A_MAKE:
    case A_TO: return decimal_make(args);
    default: raise_cannot_use(v->type, action);
  }
}

// ---- money! ------------------------------------------------------------------------

// Packs up to three bytes of currency into word 3; longer is refused.
// A currency is letters only: mold writes it before the '$', where the
// scanner reads no other code.  (The scanner keeps it in upper case; the
// case does not count when currencies are compared.)
static bool pack_currency(const char* s, size_t n, uint32_t* out) {
  // An empty currency packs to all zero bytes, the value meaning no currency.
  if (n > 3) return false;
  char buf[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < n; i++) {
    uint8_t c = (uint8_t)s[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    buf[i] = (char)c;
  }
  // Byte 3 always stays NUL, so money_currency_len never reads past word 3; letters are stored in
  // the case given.
  memcpy(out, buf, 4);
  return true;
}

// The left currency must match, ignoring case, a prefix of the right one:
// an empty currency on the left matches any.
static bool currencies_match(const Cell* a, const Cell* b) {
  size_t na = money_currency_len(a), nb = money_currency_len(b);
  // Examples: USD against USD or against a currency-less left side match; US matches USD; USD
  // against no currency fails, so the check is not symmetric.
  return na <= nb && strncasecmp(money_currency(a), money_currency(b), na) == 0;
}

static Cell* money_make(Cell* args) {
  Cell* out = &args[ACT_VALUE];
  const Cell* spec = &args[ACT_ARG];
  switch (spec->type) {
    case T_MONEY: *out = *spec; return out;
    // set_money range-checks the amount, so 1e20 raises overflow.
    case T_DECIMAL: set_money(out, get_double(spec), 0); return out;
    case T_INTEGER: set_money(out, (double)VAL_INT(spec), 0); return out;
    case T_STRING: {
      Cell v;
      if (scan_text_value(spec, &v)) {
        if (v.type == T_MONEY) { *out = v; return out; }
        if (v.type == T_DECIMAL) { set_money(out, get_double(&v), 0); return out; }
        if (v.type == T_INTEGER) { set_money(out, (double)VAL_INT(&v), 0); return out; }
      }
      raise_error_arg(ERR_INVALID_ARG, spec);
    }
    default: break;
  }
  // The block form: [EUR 12 34] makes EUR$12.34 and [-3 50] makes -$3.50.
  if (!is_any_block(spec->type) || spec->type == T_LIST || count_remaining_units(spec) == 0)
    raise_error_arg(ERR_INVALID_ARG, spec);
  const Cell* c = VAL_BLK(spec);
  uint32_t currency = 0;
  if (c->type == T_WORD) {
    if (!pack_currency(symbol_name(VAL_SYM(c)), symbol_name_len(VAL_SYM(c)), &currency))
      raise_error_arg(ERR_INVALID_ARG, c);
    c++;
  }
  double amount;
  if (c->type == T_INTEGER) amount = (double)VAL_INT(c);
  else if (c->type == T_DECIMAL) amount = get_double(c);
  else raise_error_arg(ERR_INVALID_ARG, c->type == T_END ? spec : c);
  c++;
  if (c->type == T_INTEGER) {
    // The integer is taken as cents without a limit: [1 150] makes $2.50, and its sign is added
    // away from zero.
    double cents = (double)VAL_INT(c) * 0.01;
    amount = amount < 0.0 ? amount - cents : amount + cents;
    c++;
  }
  // Any value left after the cents is refused.
  if (c->type != T_END) raise_error_arg(ERR_INVALID_ARG, c);
  set_money(out, amount, currency);
  return out;
}

static Cell* money_pick(Cell* m, int32_t index) {
  if (index == 1) {
    // The answer is written into the frame's first slot, replacing the money cell.
    init_string_value(m, money_currency(m), (uint32_t)money_currency_len(m));
    return m;
  }
  if (index == 2) {
    set_decimal(m, get_double(m));
    return m;
  }
  // Indexes other than 1 and 2 answer none rather than raising.
  return NONE_CELL;
}

static Cell* money_poke(Cell* m, const Cell* index, int32_t i, const Cell* data) {
  if (i == 1) {
    uint32_t currency = 0;
    bool ok = false;
    if (data->type == T_STRING) {
      ok = pack_currency((const char*)(count_remaining_units(data) ? VAL_BIN(data) : (const uint8_t*)""),
                         count_remaining_units(data), &currency);
    } else if (is_word_kind(data->type)) {
      ok = pack_currency(symbol_name(VAL_SYM(data)), symbol_name_len(VAL_SYM(data)), &currency);
    }
    if (!ok) raise_error_arg(ERR_INVALID_ARG, data);
    m->w3 = currency;
    return m;
  }
  if (i == 2) {
    // A 32-bit integer always lies within the money limit, so only decimal amounts need the check.
    if (data->type == T_INTEGER) put_double(m, (double)VAL_INT(data));
    else if (data->type == T_DECIMAL) {
      check_money_amount(get_double(data));
      put_double(m, get_double(data));
    } else raise_error_arg(ERR_INVALID_ARG, data);
    return m;
  }
  // Both poke and path setting report the bad index with the index cell.
  raise_error_arg(ERR_OUT_OF_RANGE, index);
}

Cell* T_Money(Cell* args, int action) {
  Cell* m = &args[ACT_VALUE];
  Cell* arg = &args[ACT_ARG];

  if (action >= A_ADD && action <= A_MAXIMUM) {
    if (arg->type == T_MONEY) {
      // Currencies are matched before any action, including comparisons.
      if (!currencies_match(m, arg)) raise_error_args(ERR_WRONG_DENOM, m, arg);
      switch (action) {
        case A_ADD: case A_SUBTRACT: case A_REMAINDER:
          // Only the argument becomes a decimal; the left stays money, so USD$5 - USD$2 answers
          // USD$3.00 in the left currency.
          set_decimal(arg, get_double(arg));
          return T_Decimal(args, action);
        case A_MULTIPLY:
          raise_type_error(ERR_EXPECT_SET, T_NUMBER, T_MONEY);
        case A_DIVIDE:
          // Both sides become decimals, so USD$6 / USD$3 answers the plain decimal 2.0.
          set_decimal(m, get_double(m));
          set_decimal(arg, get_double(arg));
          return T_Decimal(args, action);
        case A_MINIMUM: case A_MAXIMUM: {
          uint32_t currency = m->w3;
          set_decimal(m, get_double(m));
          set_decimal(arg, get_double(arg));
          Cell* r = T_Decimal(args, action);
          // The decimal result is rewrapped as money with the left currency.
          set_money(m, get_double(r), currency);
          return m;
        }
        default:
          if (action >= A_SAMEQ && action <= A_LESSER_OR_EQUALQ) {
            set_decimal(m, get_double(m));
            set_decimal(arg, get_double(arg));
            return T_Decimal(args, action);
          }
          break;
      }
    } else {
      if (action == A_SAMEQ || action == A_EQUALQ || action == A_STRICT_EQUALQ) return FALSE_CELL;
      if (action == A_NOT_EQUALQ || action == A_STRICT_NOT_EQUALQ) return TRUE_CELL;
      // Money with a plain number: equality answers at once, arithmetic up to remainder keeps
      // money (USD$2 * 3 is USD$6.00), and ordering raises below.
      if (action <= A_REMAINDER && (arg->type == T_INTEGER || arg->type == T_DECIMAL))
        return T_Decimal(args, action);
    }
    raise_type_error(ERR_EXPECT_SET, T_NUMBER, arg->type);
  }

  switch (action) {
    case A_FIRST: return money_pick(m, 1);
    case A_SECOND: return money_pick(m, 2);
    case A_PICK: {
      int32_t i;
      // A non-index argument picks nothing and answers none.
      if (!index_arg(arg, &i)) return NONE_CELL;
      return money_pick(m, i);
    }
    case A_POKE: {
      int32_t i;
      if (!index_arg(arg, &i)) raise_error_arg(ERR_OUT_OF_RANGE, arg);
      return money_poke(m, arg, i, &args[ARG_poke::data]);
    }
    case A_PATH: {
      if (arg->type != T_INTEGER) raise_error_arg(ERR_INVALID_PATH, arg);
      Cell* store = &args[ACT_PATH_STORE];
      // A set path stores into the money; a get path picks from it.
      if (store->type != T_UNSET && store->type != T_END) return money_poke(m, arg, VAL_INT(arg), store);
      return money_pick(m, VAL_INT(arg));
    }
    case A_MAKE:
    case A_TO: return money_make(args);
    default:
      // Single-argument actions before A_TO run in T_Decimal, where the first cell keeps its money
      // datatype.
      if (action > A_TO) raise_cannot_use(m->type, action);
      return T_Decimal(args, action);
  }
}

// ---- rows ------------------------------------------------------------------------

static void mold_integer_cell(std::string& o, const Cell* v, uint32_t) { mold_int(o, VAL_INT(v)); }
static void mold_decimal_cell(std::string& o, const Cell* v, uint32_t flags) {
  mold_decimal_text(o, get_double(v), flags & MOLD_ALL);
}

static void mold_money_cell(std::string& o, const Cell* v, uint32_t) {
  double d = get_double(v);
  // Money is kept within this range where it is made; only a cell built
  // around those checks can hold more.
  if (!money_amount_fits(d)) raise_error(ERR_OVERFLOW);
  double mag = std::fabs(d);
  char buf[64];
  // Two decimals, correctly rounded, whatever the magnitude.
  auto r = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::fixed, 2);
  // A negative amount keeps its sign even when it rounds to zero (and so
  // does the negative zero that text reads back as, so the text is stable).
  if (std::signbit(d)) o += '-';
  // Sign, then currency, then '$': -2.5 in EUR writes -EUR$2.50, and -0.004 writes -$0.00.
  o.append(money_currency(v), money_currency_len(v));
  o += '$';
  o.append(buf, (size_t)(r.ptr - buf));
}

// Answers -1, 0 or 1 from two comparisons, so no subtraction can overflow.
static int compare_integers(const Cell* a, const Cell* b, bool) { return (VAL_INT(a) > VAL_INT(b)) - (VAL_INT(a) < VAL_INT(b)); }

extern const TypeRow integer_row = {
    .actions = T_Integer, .compare = compare_integers, .hash = hash_first_word, .mold = mold_integer_cell};
// Decimals and money are equal within a few units of their last place:
// their hash is the cell of neighbouring amounts (see hash.cpp).
extern const TypeRow decimal_row = {
    .actions = T_Decimal, .compare = compare_decimal_cells, .hash = hash_decimal_cell, .mold = mold_decimal_cell};
extern const TypeRow money_row = {
    .actions = T_Money, .compare = compare_decimal_cells, .hash = hash_decimal_cell, .mold = mold_money_cell};
