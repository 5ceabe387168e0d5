// Helpers shared by the scalar datatypes (integer, decimal, money, logic,
// char, pair, tuple, time, date) and the math natives.
//
// Handlers take the argument frame (ACT_VALUE the first argument, ACT_ARG
// the second, refinements after) and answer either a shared constant, the
// shared integer/char cells, or the first argument changed in place.  Mixed arithmetic hands
// the frame on to the handler of the wider datatype after swapping or
// converting its argument cells, so every handler may rewrite its own frame.
#pragma once
#include "kernel/error.h"
#include "kernel/series_memory.h"
#include "kernel/typerow.h"
#include "kernel/words.h"
#include <cmath>

// Decimal near-equality: values within a few units in the last place of each
// other are equal.  Every decimal and money comparison goes through it.
bool decimals_near_equal(double a, double b);
// Raises overflow (401) for an infinity or NaN.
void check_finite(double x);

Cell* T_Integer(Cell* args, int action);
Cell* T_Decimal(Cell* args, int action);
Cell* T_Money(Cell* args, int action);
Cell* T_None(Cell* args, int action);
Cell* T_Logic(Cell* args, int action);
Cell* T_Char(Cell* args, int action);
Cell* T_Pair(Cell* args, int action);
Cell* T_Tuple(Cell* args, int action);
Cell* T_Time(Cell* args, int action);
Cell* T_Date(Cell* args, int action);

int compare_pairs(const Cell* a, const Cell* b);
int compare_tuples(const Cell* a, const Cell* b);

// ---- money -------------------------------------------------------------------
// Amount in words 1-2 (a double), currency in word 3: up to 3 bytes, NUL-padded.
// Mold writes an amount as digits with two decimals and no exponent, which
// it can do below 1e15; every amount a money value takes is kept within that
// range, so whatever money exists can be written and read back.
constexpr double MONEY_LIMIT = 1e15;
inline bool money_amount_fits(double amount) { return amount > -MONEY_LIMIT && amount < MONEY_LIMIT; }
// Raises overflow (401) for an amount money cannot hold.
inline void check_money_amount(double amount) {
  if (!money_amount_fits(amount)) raise_error(ERR_OVERFLOW);
}
inline void set_money(Cell* c, double amount, uint32_t currency) {
  check_money_amount(amount);
  set_cell(c, T_MONEY, 0, 0, currency);
  put_double(c, amount);
}
inline const char* money_currency(const Cell* c) { return (const char*)&c->w3; }
inline size_t money_currency_len(const Cell* c) { return strnlen(money_currency(c), 3); }

// ---- tuple -------------------------------------------------------------------
// Byte 0 of the payload is the length, bytes 1..10 the components; bytes
// beyond the length are always zero, so trailing-zero tuples compare equal.
enum { TUPLE_MAX = 10 };
inline uint8_t* tuple_bytes(Cell* c) { return (uint8_t*)&c->w1 + 1; }
inline const uint8_t* tuple_bytes(const Cell* c) { return (const uint8_t*)&c->w1 + 1; }
inline int tuple_len(const Cell* c) { return ((const uint8_t*)&c->w1)[0]; }
inline void set_tuple_len(Cell* c, int n) { ((uint8_t*)&c->w1)[0] = (uint8_t)n; }

// ---- conversions -------------------------------------------------------------
// Truncates toward zero into 32 bits; false when the value does not fit.
inline bool decimal_to_i32(double d, int32_t* out) {
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) return false;
  *out = (int32_t)d;
  return true;
}
// Truncates toward zero, saturating at the 32-bit limits (used where the Part
// only asks for "truncated" and the value is then range-checked anyway).
inline int32_t decimal_to_i32_sat(double d) {
  if (d != d) return 0;
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return (int32_t)-2147483647 - 1;
  return (int32_t)d;
}
// An index for pick/poke: integer, truncated decimal, or logic (true 1,
// false 2).  False for any other datatype.
inline bool index_arg(const Cell* v, int32_t* out) {
  switch (v->type) {
    case T_INTEGER: *out = VAL_INT(v); return true;
    case T_DECIMAL: *out = decimal_to_i32_sat(get_double(v)); return true;
    case T_LOGIC: *out = VAL_LOGIC(v) ? 1 : 2; return true;
    default: return false;
  }
}
// The datatype `make`/`to` builds: the datatype a datatype value names, or
// the datatype of an example value.
inline int make_target_type(const Cell* v) { return v->type == T_DATATYPE ? (int)v->w1 : v->type; }

// Scans a text value (from its index) as exactly one literal, surrounding
// blanks allowed.  False when the text is not one value.
bool scan_text_value(const Cell* text, Cell* out);

// True for the three equality actions that answer false (and the two
// inequality actions that answer true) when datatypes differ.
inline bool is_equality_action(int a) { return a >= A_SAMEQ && a <= A_STRICT_NOT_EQUALQ; }
inline Cell* mismatched_equality(int a) {
  return (a == A_NOT_EQUALQ || a == A_STRICT_NOT_EQUALQ) ? TRUE_CELL : FALSE_CELL;
}
// A comparison of a with b of another datatype: the equality actions
// answer as above, the others raise expect-set.
inline Cell* mismatched_comparison(int action, const Cell* a, const Cell* b) {
  if (is_equality_action(action)) return mismatched_equality(action);
  raise_type_error(ERR_EXPECT_SET, a->type, b->type);
}
// The refinement slots of `random value /seed /secure /only`.
// Written in number.cpp, so that this header needs no generated slot names.
bool random_seed_flag(const Cell* args);
bool random_secure_flag(const Cell* args);

// Calls the handler of a datatype through the dispatch table.
inline Cell* dispatch_action(Cell* args, int action) { return type_action_table[args[ACT_VALUE].type](args, action); }
// Swaps the first two frame slots (for `2 + 1.5` handed to the wider type).
inline void swap_args(Cell* args) {
  Cell t = args[ACT_VALUE];
  args[ACT_VALUE] = args[ACT_ARG];
  args[ACT_ARG] = t;
}

// The canonical symbol of a built-in selector word, interned once.
inline Sym canon_sym(Sym* cache, const char* name) {
  if (!*cache) *cache = canonical_of(intern_word(name));
  return *cache;
}
