// time!: signed durations and times of day, and the OS clock.
//
// word 1: seconds (int32), word 2: nanoseconds (int32); normalised, both
// carry the same sign.  Arithmetic runs on 64-bit (or wider) totals and is
// checked: a result whose seconds leave 32 bits raises overflow instead of
// keeping the low bits, and division by zero raises zero-divide.
#include "boot_args.h"
#include "kernel/random.h"
#include "types/compare.h"
#include "types/date.h"
#include "types/number.h"
#include "typerow.h"
#include "mold.h"
#include <cmath>
#include <ctime>

// ---- normalisation and comparison ------------------------------------------------------

void normalize_time64(int64_t* s, int64_t* n, int64_t* days) {
  // Seconds beyond one second's worth of nanoseconds move into the seconds; the remainder keeps
  // the sign of the nanoseconds, as C++ division truncates toward zero.
  if (*n >= NANO || *n <= -NANO) {
    *s += *n / NANO;
    *n %= NANO;
  }
  // The two parts are brought to one sign by borrowing a second, e.g. s = 2, n = -300000000
  // becomes s = 1, n = 700000000.
  if (*s < 0 && *n > 0) { *s += 1; *n -= NANO; }
  else if (*s > 0 && *n < 0) { *s -= 1; *n += NANO; }
  // With a day counter, the seconds are floored into days so that the time left lies in 0..86399
  // seconds with non-negative nanoseconds: s = -1, n = -5 gives q = -1, then s = 86398, n = NANO -
  // 5.
  if (days) {
    int64_t q = *s / 86400;
    *s %= 86400;
    if (*s < 0 || *n < 0) {
      q -= 1;
      *s += 86400;
      if (*n < 0) { *s -= 1; *n += NANO; }
    }
    *days += q;
  }
}

// NO_TIME passes through untouched; any other value is normalised in 64 bits and only then
// narrowed, so a sum past 32 bits raises instead of wrapping.
void normalize_time(int32_t* secs, int32_t* nanos, int64_t* days) {
  if (*secs == NO_TIME) return;
  int64_t s = *secs, n = *nanos;
  normalize_time64(&s, &n, days);
  if (s > INT32_MAX || s < INT32_MIN) raise_error(ERR_OVERFLOW);
  *secs = (int32_t)s;
  *nanos = (int32_t)n;
}

// A NO_TIME on either side compares equal to anything; otherwise seconds decide first and
// nanoseconds break ties, valid because normalised parts share one sign.
int32_t compare_times(const Cell* a, const Cell* b) {
  int32_t sa = (int32_t)a->w1, sb = (int32_t)b->w1;
  if (sa == NO_TIME || sb == NO_TIME) return 0;
  if (sa != sb) return sa < sb ? -1 : 1;
  int32_t na = (int32_t)a->w2, nb = (int32_t)b->w2;
  return na == nb ? 0 : na < nb ? -1 : 1;
}

// Normalises a 64-bit (seconds, nanoseconds) result into the time cell,
// raising overflow when the seconds do not fit.
static Cell* store_time(Cell* out, int64_t s, int64_t n) {
  normalize_time64(&s, &n, nullptr);
  if (s > INT32_MAX || s < INT32_MIN) raise_error(ERR_OVERFLOW);
  set_time(out, (int32_t)s, (int32_t)n);
  return out;
}

// The whole time in nanoseconds, in 128 bits so that a product with a 64-bit integer has room to
// be checked.
static __int128 time_total(const Cell* t) {
  return (__int128)(int32_t)t->w1 * NANO + (int32_t)t->w2;
}

// The seconds are checked before narrowing to int64; the remainder carries the total's sign, so
// store_time only has to align signs.
static Cell* store_total(Cell* out, __int128 total) {
  __int128 s = total / NANO;
  if (s > INT32_MAX || s < INT32_MIN) raise_error(ERR_OVERFLOW);
  return store_time(out, (int64_t)s, (int64_t)(total % NANO));
}

// A long double total in nanoseconds, split into whole seconds and the
// (truncated) nanoseconds of the fraction.
static Cell* store_total_ld(Cell* out, long double total) {
  // Infinity or NaN, from a huge product or a division by a tiny decimal, raises overflow instead
  // of reaching the integer conversions.
  if (!std::isfinite((double)total)) raise_error(ERR_OVERFLOW);
  long double s = truncl(total / 1e9L);
  if (s > (long double)INT32_MAX || s < (long double)INT32_MIN) raise_error(ERR_OVERFLOW);
  long double n = truncl(total - s * 1e9L);
  return store_time(out, (int64_t)s, (int64_t)n);
}

// A one-byte string holding a newline.
SerH make_line_terminator_string() { return make_string("\n", 1); }

// ---- make and fields ---------------------------------------------------------------------

static int64_t block_int(const Cell* c) {
  // Block parts of make must be integers; anything else raises with that value.
  if (c->type != T_INTEGER) raise_error_arg(ERR_INVALID_ARG, c);
  return VAL_INT(c);
}

// Whole seconds and the fraction as nanoseconds of a decimal.
static void split_decimal(double x, int64_t* s, int64_t* n) {
  double w = std::trunc(x);
  // Bounds of plus or minus 2^32 keep the cast defined, and NaN fails both tests and raises too;
  // -1.25 gives s = -1, n = -250000000, both parts negative.
  if (!(w >= -4294967296.0 && w <= 4294967296.0)) raise_error(ERR_OVERFLOW);
  *s = (int64_t)w;
  *n = (int64_t)std::trunc((x - w) * 1e9);
}

static Cell* time_make(Cell* args) {
  Cell* out = &args[ACT_VALUE];
  const Cell* spec = &args[ACT_ARG];
  int64_t s = 0, n = 0;
  switch (spec->type) {
    case T_NONE: break;
    case T_INTEGER: s = VAL_INT(spec); break;
    // A time is copied as it stands, and a string that scans to something other than a time yields
    // none instead of raising.
    case T_TIME: *out = *spec; return out;
    case T_DECIMAL: split_decimal(get_double(spec), &s, &n); break;
    default:
      if (is_any_string(spec->type)) {
        Cell v;
        if (scan_text_value(spec, &v) && v.type == T_TIME) { *out = v; return out; }
        return NONE_CELL;
      }
      // A block of one to three values reads as hours, minutes and seconds, e.g. [1 30] gives 5400
      // seconds; only the third may be a decimal, whose fraction becomes the nanoseconds.
      if (is_any_block(spec->type) && spec->type != T_LIST && count_remaining_units(spec) <= 3) {
        uint32_t count = count_remaining_units(spec);
        const Cell* c = count ? VAL_BLK(spec) : nullptr;
        if (count >= 1) s += block_int(&c[0]) * 3600;
        if (count >= 2) s += block_int(&c[1]) * 60;
        if (count >= 3) {
          if (c[2].type == T_DECIMAL) {
            int64_t ws, wn;
            split_decimal(get_double(&c[2]), &ws, &wn);
            s += ws;
            n = wn;
          } else s += block_int(&c[2]);
        }
        break;
      }
      raise_error_arg(ERR_INVALID_ARG, spec);
  }
  // Normalised like every other time: a fraction of the other sign than the
  // whole seconds ([1 0 -0.5]) would otherwise give a time mold cannot write.
  return store_time(out, s, n);
}

// Fields come from the signed seconds with truncating division, so a negative time gives negative
// hours and minutes; an index outside 1..3 answers none.
static Cell* time_field(const Cell* t, int32_t index) {
  int32_t s = VAL_TIME_SECS(t);
  switch (index) {
    case 1: return result_int(s / 3600);
    case 2: return result_int((s % 3600) / 60);
    case 3:
      set_decimal(RESULT_CELL, (double)(s % 60) + (double)VAL_TIME_NANO(t) * 1e-9);
      return RESULT_CELL;
    default: return NONE_CELL;
  }
}

// Each field is replaced while the others are kept: poking 5 into field 2 of 1:02:03 (3723 s) adds
// (5 - 2) * 60 and gives 1:05:03; an integer second clears the nanoseconds.
static Cell* time_set_field(Cell* t, const Cell* index, int32_t i, const Cell* v) {
  if (i < 1 || i > 3) raise_error_arg(ERR_OUT_OF_RANGE, index);
  int64_t s = VAL_TIME_SECS(t), n = VAL_TIME_NANO(t);
  if (i == 3 && v->type == T_DECIMAL) {
    int64_t ws, wn;
    split_decimal(get_double(v), &ws, &wn);
    s += ws - s % 60;
    n = wn;
  } else {
    if (v->type != T_INTEGER) raise_error_arg(ERR_INVALID_ARG, v);
    int64_t k = VAL_INT(v);
    if (i == 1) s = k * 3600 + s % 3600;
    else if (i == 2) s += (k - (s % 3600) / 60) * 60;
    else { s += k - s % 60; n = 0; }
  }
  return store_time(t, s, n);
}

static Sym sym_hour, sym_minute, sym_second;

// ---- the handler ---------------------------------------------------------------------------

Cell* T_Time(Cell* args, int action) {
  Cell* t = &args[ACT_VALUE];
  Cell* arg = &args[ACT_ARG];
  int64_t s = VAL_TIME_SECS(t), n = VAL_TIME_NANO(t);

  switch (action) {
    case A_ADD:
    case A_SUBTRACT: {
      int sign = action == A_ADD ? 1 : -1;
      // Operands are widened to 64 bits before the sign is applied, so that store_time sees the
      // true sum and can raise overflow.
      if (arg->type == T_TIME) return store_time(t, s + sign * (int64_t)VAL_TIME_SECS(arg), n + sign * (int64_t)VAL_TIME_NANO(arg));
      if (arg->type == T_INTEGER) return store_time(t, s + sign * (int64_t)VAL_INT(arg), n);
      if (arg->type == T_DECIMAL) {
        int64_t ws, wn;
        split_decimal(get_double(arg), &ws, &wn);
        return store_time(t, s + sign * ws, n + sign * wn);
      }
      // Time plus date is swapped so that the date handler receives the date as its value.
      if (arg->type == T_DATE && action == A_ADD) {
        swap_args(args);
        return T_Date(args, action);
      }
      break;
    }
    case A_MULTIPLY:
      // Integer products stay exact in 128 bits; decimal ones go through long double and truncate
      // to whole nanoseconds.
      if (arg->type == T_INTEGER) return store_total(t, time_total(t) * VAL_INT(arg));
      if (arg->type == T_DECIMAL) return store_total_ld(t, (long double)time_total(t) * get_double(arg));
      break;
    case A_DIVIDE:
      if (arg->type == T_INTEGER) {
        if (VAL_INT(arg) == 0) raise_error(ERR_ZERO_DIVIDE);
        return store_total(t, time_total(t) / VAL_INT(arg));
      }
      if (arg->type == T_DECIMAL) {
        if (get_double(arg) == 0.0) raise_error(ERR_ZERO_DIVIDE);
        return store_total_ld(t, (long double)time_total(t) / get_double(arg));
      }
      if (arg->type == T_TIME) {
        // Time divided by time answers an integer count, truncated toward zero with the sign taken
        // from both operands: 1:30 / 0:40 is 5400 / 2400, giving 2.
        __int128 a = time_total(t), d = time_total(arg);
        if (d == 0) raise_error(ERR_ZERO_DIVIDE);
        // The whole quotient must fit an integer; it is never cut to fewer
        // digits silently.
        __int128 q = (a < 0 ? -a : a) / (d < 0 ? -d : d);
        if ((a < 0) != (d < 0)) q = -q;
        if (q > INT32_MAX || q < INT32_MIN) raise_error(ERR_OVERFLOW);
        return result_int((int32_t)q);
      }
      break;
    case A_REMAINDER:
      if (arg->type == T_TIME) {
        __int128 a = time_total(t), d = time_total(arg);
        if (d == 0) raise_error(ERR_ZERO_DIVIDE);
        __int128 r = (a < 0 ? -a : a) % (d < 0 ? -d : d);
        if ((a < 0) != (d < 0)) r = -r;
        return store_total(t, r);
      }
      if (arg->type == T_INTEGER) {
        if (VAL_INT(arg) == 0) raise_error(ERR_ZERO_DIVIDE);
        return store_total(t, time_total(t) % VAL_INT(arg));
      }
      if (arg->type == T_DECIMAL) {
        if (get_double(arg) == 0.0) raise_error(ERR_ZERO_DIVIDE);
        return store_total_ld(t, fmodl((long double)time_total(t), (long double)get_double(arg)));
      }
      break;
    // Ordering and equality need another time; equality actions on another type answer through
    // mismatched_equality, the others fall through to the cannot-use error.
    case A_SAMEQ: case A_EQUALQ: case A_STRICT_EQUALQ: case A_NOT_EQUALQ: case A_STRICT_NOT_EQUALQ:
    case A_GREATERQ: case A_LESSERQ: case A_GREATER_OR_EQUALQ: case A_LESSER_OR_EQUALQ:
    case A_MINIMUM: case A_MAXIMUM:
      if (arg->type != T_TIME) {
        if (is_equality_action(action)) return mismatched_equality(action);
        break;
      }
      return comparison_result(action, compare_times(t, arg), t, arg);
    // Negation keeps both parts' shared sign, and store_time rechecks the 32-bit range.
    case A_NEGATE: return store_time(t, -s, -n);
    case A_ABSOLUTE: return store_time(t, s < 0 ? -s : s, n < 0 ? -n : n);
    case A_RANDOM: {
      // With /seed the whole seconds seed the generator and nothing is returned.
      if (random_seed_flag(args)) {
        set_random_seed((uint32_t)s);
        return UNSET_CELL;
      }
      if (s == 0) raise_cannot_use(T_TIME, action);
      uint32_t r = next_random(random_secure_flag(args));
      // The random seconds lie in 1..s for a positive time and -s..-1 for a negative one, e.g. 10
      // seconds gives r % 10 + 1; the nanoseconds are kept.
      int64_t rs = s > 0 ? (int64_t)(r % (uint64_t)s) + 1 : -(int64_t)(r % (uint64_t)-s) - 1;
      return store_time(t, rs, n);
    }
    // Only a time of whole seconds can be odd or even.
    case A_ODDQ: return result_logic(n == 0 && (s & 1));
    case A_EVENQ: return result_logic(n == 0 && !(s & 1));
    case A_NEGATIVEQ: return result_logic(s < 0 || n < 0);
    case A_POSITIVEQ: return result_logic(s > 0 || (s == 0 && n > 0));
    case A_ZEROQ: return result_logic(s == 0 && n == 0);
    case A_FIRST: case A_SECOND: case A_THIRD: return time_field(t, action - A_FIRST + 1);
    case A_PICK: {
      int32_t i;
      if (!index_arg(arg, &i)) raise_error_arg(ERR_INVALID_ARG, arg);
      return time_field(t, i);
    }
    case A_POKE: {
      int32_t i;
      if (!index_arg(arg, &i)) raise_error_arg(ERR_INVALID_ARG, arg);
      return time_set_field(t, arg, i, &args[ARG_poke::data]);
    }
    case A_PATH: {
      int32_t i;
      if (is_word_kind(arg->type)) {
        Sym w = VAL_CANON(arg);
        // Path words map to the same 1..3 fields as pick; an integer is taken as the field number
        // directly.
        if (w == canon_sym(&sym_hour, "hour")) i = 1;
        else if (w == canon_sym(&sym_minute, "minute")) i = 2;
        else if (w == canon_sym(&sym_second, "second")) i = 3;
        else raise_error_arg(ERR_INVALID_PATH, arg);
      } else if (arg->type == T_INTEGER) i = VAL_INT(arg);
      else raise_error_arg(ERR_INVALID_PATH, arg);
      Cell* store = &args[ACT_PATH_STORE];
      // A store slot holding a value turns the path into a set of that field; an unset or end slot
      // reads it.
      if (store->type != T_UNSET && store->type != T_END) return time_set_field(t, arg, i, store);
      return time_field(t, i);
    }
    case A_MAKE:
    case A_TO: return time_make(args);
    default: break;
  }
  raise_cannot_use(T_TIME, action);
}

void mold_time_text(std::string& o, int64_t secs, int64_t nanos) {
  // A negative time is written as a minus sign before its absolute value.
  if (secs < 0 || nanos < 0) {
    o += '-';
    secs = -secs;
    nanos = -nanos;
  }
  // Hours are unpadded and may exceed 24; minutes always take two digits.
  mold_int(o, secs / 3600);
  o += ':';
  mold_int_padded(o, (secs / 60) % 60, 2);
  // Seconds appear only when they or the nanoseconds are non-zero, so 5400 s molds as 1:30.
  if (secs % 60 || nanos) {
    o += ':';
    mold_int_padded(o, secs % 60, 2);
  }
  if (nanos) {
    char buf[16];
    int64_t n = nanos;
    // The nanoseconds are written as nine digits, with leading zeros, and trailing zeros are
    // dropped, so 500000000 gives .5.
    for (int i = 8; i >= 0; i--) { buf[i] = (char)('0' + n % 10); n /= 10; }
    int len = 9;
    while (len > 0 && buf[len - 1] == '0') len--;
    o += '.';
    o.append(buf, (size_t)len);
  }
}

static void mold_time_cell(std::string& o, const Cell* v, uint32_t) { mold_time_text(o, VAL_TIME_SECS(v), VAL_TIME_NANO(v)); }

static int compare_time_cells(const Cell* a, const Cell* b, bool) { return compare_times(a, b); }
// Equal normalised times share both words and so share a hash.
static uint32_t hash_time(const Cell* v, uint32_t) { return v->w2 ^ v->w1; }

// Registers the time handler together with the comparison, hash and mold routines above.
extern const TypeRow time_row = {
    .actions = T_Time, .compare = compare_time_cells, .hash = hash_time, .mold = mold_time_cell};
