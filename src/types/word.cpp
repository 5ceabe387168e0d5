// The word datatypes (word!, set-word!, get-word!, lit-word!, refinement!)
// and symbol!: their action handler and rows.  Symbols themselves are
// kernel/symbols.cpp's.
#include "kernel/error.h"
#include "kernel/mold.h"
#include "kernel/typerow.h"
#include "kernel/gc.h"
#include "kernel/words.h"
#include "types/hash.h"

Cell* T_Word(Cell* args, int action) {
  const Cell* a = &args[ACT_VALUE];
  const Cell* b = &args[ACT_ARG];
  // The comparison actions are treated as one contiguous range of action numbers, from same?
  // through lesser-or-equal?, so reordering those actions changes which ones reach this block.
  if (action >= A_SAMEQ && action <= A_LESSER_OR_EQUALQ) {
    // If either side is not a word kind, only the two not-equal actions answer true and every
    // other comparison answers false.
    if (!is_word_kind(b->type) || !is_word_kind(a->type))
      return result_logic(action == A_NOT_EQUALQ || action == A_STRICT_NOT_EQUALQ);
    switch (action) {
      case A_SAMEQ:
        // same? compares the symbol itself, not its canonical form, and needs both words bound or
        // both unbound; bound words must also share context and index.
        return result_logic(VAL_SYM(a) == VAL_SYM(b) && word_is_bound(a) == word_is_bound(b) &&
                            (!word_is_bound(a) ||
                             (VAL_WORD_INDEX(a) == VAL_WORD_INDEX(b) && VAL_WORD_CTX(a) == VAL_WORD_CTX(b))));
      case A_EQUALQ: return result_logic(VAL_CANON(a) == VAL_CANON(b));
      case A_NOT_EQUALQ: return result_logic(VAL_CANON(a) != VAL_CANON(b));
      // Strict equality also checks the datatype, so a word and a set-word with one canonical name
      // are equal but not strictly equal.
      case A_STRICT_EQUALQ: return result_logic(a->type == b->type && VAL_CANON(a) == VAL_CANON(b));
      case A_STRICT_NOT_EQUALQ: return result_logic(!(a->type == b->type && VAL_CANON(a) == VAL_CANON(b)));
      case A_GREATERQ: return result_logic(compare_words(a, b, false) > 0);
      case A_LESSERQ: return result_logic(compare_words(a, b, false) < 0);
      case A_GREATER_OR_EQUALQ: return result_logic(compare_words(a, b, false) >= 0);
      default: return result_logic(compare_words(a, b, false) <= 0);
    }
  }
  if (action == A_MAKE || action == A_TO) {
    // A datatype in the first slot names the target kind through its w1; any other value gives its
    // own type.
    int target = a->type == T_DATATYPE ? (int)a->w1 : a->type;
    if (!is_word_kind(target)) raise_cannot_use(target, action);
    Cell* out = RESULT_CELL;
    if (is_any_string(b->type)) {
      // A string at or past its tail raises past-end, so an empty remainder never becomes a word.
      if (VAL_INDEX(b) >= VAL_TAIL(b)) raise_error_arg(ERR_PAST_END, b);
      Sym s = intern_transient((const char*)VAL_BIN(b), count_remaining_units(b));
      Cell w;
      init_word(&w, s, (uint8_t)target);
      bind_global_word(&w);
      *out = w;
    } else if (b->type == T_DATATYPE) {
      Cell w = *get_global_key_at(b->w1);
      Cell bound;
      init_word(&bound, VAL_SYM(&w), (uint8_t)target);
      bind_global_word(&bound);
      *out = bound;
    } else if (is_word_kind(b->type)) {
      // A word argument keeps its binding and only changes kind; an unbound one is bound to the
      // global context.
      Cell w = *b;
      w.type = (uint8_t)target;
      if (!word_is_bound(&w)) bind_global_word(&w);
      *out = w;
    } else {
      raise_type_error(ERR_EXPECT_SET, T_WORD, b->type);
    }
    return out;
  }
  raise_cannot_use(a->type, action);
}

// ---- the rows of the word datatypes ------------------------------------------

// A symbol cell keeps the name series it was made from.
static void mark_symbol(const Cell* v) { gc_flag(v->w3); }

// Words compare without case, so they are filed by their canonical name.
static uint32_t hash_word(const Cell* v, uint32_t) {
  // The second argument is unused; hashing the canonical name without case gives words that are
  // equal? the same hash.
  Sym s = VAL_CANON(v);
  return hash_bytes_nocase((const uint8_t*)symbol_name(s), symbol_name_len(s));
}

extern const TypeRow symbol_row = {.actions = T_Word, .mark = mark_symbol, .mold = mold_symbol_cell};
extern const TypeRow word_row = {
    .actions = T_Word, .mark = mark_word_cell, .compare = compare_words, .hash = hash_word, .mold = mold_word_cell};
