// reduce and reduce/only: a block's expressions evaluated into a new block.
#include "reduce.h"
#include "eval.h"
#include "error.h"

#include <cstring>

#include "types/series.h"

// Results gather on the save stack, where the collector sees them, so the
// block made at the end holds exactly what was produced: an expression spans
// several source cells, and sizing by the source made every small reduced
// block (a tree node, a record) two or three times too big.  Past
// REDUCE_GATHER results they move into a block sized by what is left, so a
// long reduce does not leave the save stack grown for good.
enum : uint32_t { REDUCE_GATHER = 64 };

static SerH block_from_saved(uint32_t base, uint32_t n, uint32_t room) {
  SerH out = make_block(nullptr, room);
  memcpy(BLK_HEAD(out), BLK_AT(VAL_SERIES(SAVE_STACK_CELL), base), (size_t)n * sizeof(Cell));
  SER(out)->tail = n;
  set_end(BLK_TAIL(out));
  return out;
}

Cell* reduce_block(SerH blk, uint32_t index) {
  SaveMark mark;
  uint32_t base = save_depth();
  uint32_t n = 0;   // results gathered at base
  SerH out = 0;
  Walking walk(blk);
  Pos saved = ev.pos;
  Pos p{blk, index};
  while (p.idx < SER_TAIL(blk)) {
    Cell* r = eval_next(p);
    if (r->type == T_ERROR) {
      if (VAL_ERR_CODE(r) <= 2) {
        ev.pos = saved;
        return r;
      }
      throw_to_catch(r);
    }
    if (out) {
      Cell v = *r;
      *append_value(out) = v;
      continue;
    }
    // Natives may leave what they saved for their caller's mark to drop;
    // that lies above the results and goes before the next one.
    restore_save_depth(base + n);
    save_value(r);
    if (++n == REDUCE_GATHER) {
      uint32_t left = SER_TAIL(blk) > p.idx ? SER_TAIL(blk) - p.idx : 0;
      out = block_from_saved(base, n, n + left);
      restore_save_depth(base);
      save_series(out);
    }
  }
  if (!out) {
    restore_save_depth(base + n);
    out = block_from_saved(base, n, n);
  }
  ev.pos = saved;
  set_series(RESULT_CELL, T_BLOCK, out);
  return RESULT_CELL;
}

static int find_word_position(const Cell* word, SerH words) {
  Sym want = canonical_of(VAL_SYM(word));
  uint32_t n = SER_TAIL(words);
  for (uint32_t i = 0; i < n; i++) {
    const Cell* c = BLK_AT(words, i);
    if (is_word_kind(c->type) && canonical_of(VAL_SYM(c)) == want) return (int)i + 1;
  }
  return 0;
}

Cell* reduce_block_words(SerH blk, uint32_t index, const Cell* keywords, const Sym* symbols) {
  SaveMark mark;
  Walking walk(blk);
  SerH out = make_block(nullptr, SER_TAIL(blk) > index ? SER_TAIL(blk) - index : 0);
  save_series(out);
  Cell kw;
  if (keywords) kw = *keywords;
  else set_none(&kw);
  for (uint32_t i = index; i < SER_TAIL(blk); i++) {
    Cell v = *BLK_AT(blk, i);
    if (v.type == T_WORD) {
      bool keep = kw.type == T_BLOCK ? find_word_position(&v, VAL_SERIES(&kw)) > 0
                                     : (symbols && find_symbol_position(symbols, VAL_SYM(&v)) > 0);
      if (!keep) v = *get_word_value(&v);
    } else if (v.type == T_PATH) {
      v = *eval_path_get(&v);
    }
    if (is_function_kind(v.type)) raise_error_arg(ERR_INVALID_ARG, &v);
    *append_value(out) = v;
  }
  set_series(RESULT_CELL, T_BLOCK, out);
  return RESULT_CELL;
}
