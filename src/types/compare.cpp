// The total order over value cells and the small equality helpers built on
// it.  Every comparison in the interpreter (the comparison actions, find,
// select, sort, switch, the set natives, parse) ends up here, so the order
// is defined once: first by datatype number (integer and decimal count as
// one kind), then by the datatype's own rule.
//
// compare_cells never allocates and never runs script code, so callers may
// hold raw cell pointers across it.  Nested blocks recurse; the machine
// stack check bounds that for deep or cyclic data.
#include "compare.h"
#include "typerow.h"
#include "kernel/eval.h"
#include "kernel/stack_check.h"

// ---- series comparisons ------------------------------------------------------

int compare_strings(const Cell* a, const Cell* b, bool case_sensitive) {
  uint32_t la = count_remaining_units(a), lb = count_remaining_units(b);
  const uint8_t* pa = VAL_BIN(a);
  const uint8_t* pb = VAL_BIN(b);
  uint32_t n = la < lb ? la : lb;
  if (case_sensitive) {
    for (uint32_t i = 0; i < n; i++)
      if (pa[i] != pb[i]) return (int)pa[i] - (int)pb[i];
  } else {
    for (uint32_t i = 0; i < n; i++) {
      uint8_t ca = upper_case_table[pa[i]], cb = upper_case_table[pb[i]];
      if (ca != cb) return (int)ca - (int)cb;
    }
  }
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

int compare_binaries(const Cell* a, const Cell* b, bool pixels) {
  uint32_t la = count_remaining_units(a), lb = count_remaining_units(b);
  uint32_t w = pixels ? 4 : 1;
  const uint8_t* pa = STR_HEAD(VAL_SERIES(a)) + (size_t)VAL_INDEX(a) * w;
  const uint8_t* pb = STR_HEAD(VAL_SERIES(b)) + (size_t)VAL_INDEX(b) * w;
  size_t n = (size_t)(la < lb ? la : lb) * w;
  if (n) {
    int r = memcmp(pa, pb, n);
    if (r) return r < 0 ? -1 : 1;
  }
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

int compare_blocks(const Cell* a, const Cell* b, bool case_sensitive) {
  if (VAL_SERIES(a) == VAL_SERIES(b) && VAL_INDEX(a) == VAL_INDEX(b)) return 0;
  check_c_stack();
  uint32_t la = count_remaining_units(a), lb = count_remaining_units(b);
  const Cell* pa = VAL_BLK(a);
  const Cell* pb = VAL_BLK(b);
  for (uint32_t i = 0;; i++) {
    if (i >= la) return i < lb ? -(int)pb[i].type : 0;
    if (i >= lb) return (int)pa[i].type;   // b's end cell has datatype 0
    if (!same_kind(pa[i].type, pb[i].type)) return (int)pa[i].type - (int)pb[i].type;
    int r = compare_cells(pa + i, pb + i, case_sensitive);
    if (r) return r;
  }
}

// ---- cell comparison ------------------------------------------------------------

static int compare_doubles(double x, double y) {
  if (decimals_near_equal(x, y)) return 0;
  return x >= y ? 1 : -1;
}

static double number_of(const Cell* c) {
  return c->type == T_INTEGER ? (double)VAL_INT(c) : get_double(c);
}

int compare_decimal_cells(const Cell* a, const Cell* b, bool) {
  return compare_doubles(get_double(a), get_double(b));
}

// Within one datatype the order is the datatype row's compare hook; a
// datatype without one has all its values equal (end, unset, error,
// context, struct, library, the typesets, symbol, none).
int compare_cells(const Cell* a, const Cell* b, bool case_sensitive) {
  int ta = a->type, tb = b->type;
  if (ta != tb) {
    if (same_kind(ta, tb)) return compare_doubles(number_of(a), number_of(b));
    return ta - tb;
  }
  CompareFn f = ta < T_MAX ? type_rows[ta].compare : nullptr;
  return f ? f(a, b, case_sensitive) : 0;
}

bool cells_equal(const Cell* a, const Cell* b, bool case_sensitive) {
  return same_kind(a->type, b->type) && compare_cells(a, b, case_sensitive) == 0;
}

Cell* find_equal_value(SerH s, uint32_t index, const Cell* value) {
  uint32_t tail = SER_TAIL(s);
  for (uint32_t i = index; i < tail; i++) {
    Cell* c = BLK_AT(s, i);
    if (compare_cells(c, value, false) == 0) return c;
  }
  return nullptr;
}

int match_name_nocase(SerH s, uint32_t index, const uint8_t* name, uint32_t len) {
  uint32_t tail = SER_TAIL(s);
  if (index > tail || tail - index != len) return 0;
  const uint8_t* p = STR_HEAD(s) + index;
  int result = 2;
  for (uint32_t i = 0; i < len; i++) {
    if (p[i] == name[i]) continue;
    if (upper_case_table[p[i]] != upper_case_table[name[i]]) return 0;
    result = 1;
  }
  return result;
}

int count_args_before_refinement(const Cell* func) {
  if (!is_function_kind(func->type)) return 0;
  SerH spec = VAL_FUNC_SPEC(func);
  if (!spec) return 0;
  int n = 0;
  uint32_t tail = SER_TAIL(spec);
  for (uint32_t i = 0; i < tail; i++) {
    const Cell* c = BLK_AT(spec, i);
    if (c->type == T_REFINEMENT) break;
    if (c->type == T_WORD || c->type == T_GET_WORD || c->type == T_LIT_WORD) n++;
  }
  return n;
}

// ---- minimum-of / maximum-of -------------------------------------------------------

bool series_min_max(const Cell* series, int skip, bool want_max, bool case_sensitive, Cell* out) {
  if (series->type == T_BITSET) raise_error_arg(ERR_INVALID_ARG, series);
  if (skip < 1) skip = 1;
  uint32_t index = VAL_INDEX(series), tail = VAL_TAIL(series);
  if (index >= tail) return false;
  uint32_t best = index;
  if (is_any_string(series->type)) {
    const uint8_t* p = STR_HEAD(VAL_SERIES(series));
    auto fold = [&](uint8_t c) { return case_sensitive ? c : upper_case_table[c]; };
    for (uint64_t i = (uint64_t)index + skip; i < tail; i += skip) {
      int r = (int)fold(p[i]) - (int)fold(p[best]);
      if (want_max ? r > 0 : r < 0) best = (uint32_t)i;
    }
  } else if (series->type == T_IMAGE) {
    const uint8_t* p = STR_HEAD(VAL_SERIES(series));
    for (uint64_t i = (uint64_t)index + skip; i < tail; i += skip) {
      int r = memcmp(p + i * 4, p + (size_t)best * 4, 4);
      if (want_max ? r > 0 : r < 0) best = (uint32_t)i;
    }
  } else {
    SerH s = VAL_SERIES(series);
    for (uint64_t i = (uint64_t)index + skip; i < tail; i += skip) {
      int r = compare_cells(BLK_AT(s, (uint32_t)i), BLK_AT(s, best), case_sensitive);
      if (want_max ? r > 0 : r < 0) best = (uint32_t)i;
    }
  }
  *out = *series;
  out->w2 = best;
  return true;
}
