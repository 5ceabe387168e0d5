// Ordering and searching primitives shared by the whole interpreter:
// the total order over value cells, text and block searches, and the
// extreme-value scan behind minimum-of / maximum-of.
//
// Results of comparisons are signed integers whose sign alone is meaningful
// (negative: a orders first).  Searches take a start index and a length in
// units and answer an absolute index; "no match" is start + length.
// Case-insensitive work folds bytes through upper_case_table.
#pragma once
#include "kernel/series_memory.h"
#include "number.h"   // decimals_near_equal, compare_pairs, compare_tuples
#include "date.h"     // compare_dates, compare_times

// ---- comparison ------------------------------------------------------------
int compare_cells(const Cell* a, const Cell* b, bool case_sensitive);
int compare_strings(const Cell* a, const Cell* b, bool case_sensitive);
int compare_binaries(const Cell* a, const Cell* b, bool pixels);
int compare_blocks(const Cell* a, const Cell* b, bool case_sensitive);
// The order of two decimals or two money values (nearly equal is equal).
int compare_decimal_cells(const Cell* a, const Cell* b, bool case_sensitive);

// Two cells are "the same value" for find, select, switch and the set
// natives: equal datatypes (integer and decimal count as one) and
// compare_cells giving 0.
bool cells_equal(const Cell* a, const Cell* b, bool case_sensitive);

// The answer of a comparison action (the equality and order predicates,
// minimum, maximum) given r, the sign of comparing a with b.
inline Cell* comparison_result(int action, int r, Cell* a, Cell* b) {
  switch (action) {
    case A_SAMEQ: case A_EQUALQ: case A_STRICT_EQUALQ: return result_logic(r == 0);
    case A_NOT_EQUALQ: case A_STRICT_NOT_EQUALQ: return result_logic(r != 0);
    case A_GREATERQ: return result_logic(r > 0);
    case A_LESSERQ: return result_logic(r < 0);
    case A_GREATER_OR_EQUALQ: return result_logic(r >= 0);
    case A_LESSER_OR_EQUALQ: return result_logic(r <= 0);
    case A_MINIMUM: return r <= 0 ? a : b;
    default: return r >= 0 ? a : b;   // maximum
  }
}
inline bool same_kind(int ta, int tb) {
  return ta == tb || ((ta == T_INTEGER || ta == T_DECIMAL) && (tb == T_INTEGER || tb == T_DECIMAL));
}

// The first cell from index to the tail equal (compare_cells, no case) to
// value, or null.
Cell* find_equal_value(SerH s, uint32_t index, const Cell* value);

// 0: lengths differ or a folded byte differs; 2: identical; 1: equal only
// after case folding.
int match_name_nocase(SerH s, uint32_t index, const uint8_t* name, uint32_t len);

// Words of a function's argument list before its first refinement.
int count_args_before_refinement(const Cell* func);

// ---- searching -------------------------------------------------------------
// Text search in the range [index, index + len) of a string-kind value.
uint32_t find_text(const Cell* series, uint32_t len, const uint8_t* pat, uint32_t n,
                   bool case_sensitive, bool backward, uint32_t skip);

// Wildcard search (/any, /with).  wild[0] matches one byte, wild[1] a run.
// A pattern of run wildcards alone can match empty text at the end of the
// range, so success is answered apart from the position: on success *at is
// the start and *n the length of the text matched.
bool find_wildcard(const Cell* series, uint32_t len, const uint8_t* pat, uint32_t* n,
                   bool case_sensitive, bool backward, uint32_t skip, const uint8_t wild[2],
                   uint32_t* at);

// Record search in a block: count pattern cells (at least 1) from start.
uint32_t find_in_block(const Cell* series, uint32_t start, uint32_t len, const Cell* pat,
                       uint32_t count, bool case_sensitive, bool backward, uint32_t skip);

// minimum-of / maximum-of: out gets a copy of series positioned at the
// least (greatest) record; returns false for an empty range.
bool series_min_max(const Cell* series, int skip, bool want_max, bool case_sensitive, Cell* out);

// The list datatype's comparison (node by node from the current nodes).
int compare_lists(const Cell* a, const Cell* b, bool case_sensitive);
