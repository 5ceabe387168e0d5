// Paths in general: a path evaluated element by element with a frame of
// its own on the data stack (current value, selector, new value), setting
// through the datatype's path action and writing a changed scalar back to
// where it came from.  The evaluator answers the common `object/field` in
// place from a resolved form and comes here for the rest, so this part is
// not on the hot path.
#include "eval_path.h"

#include "kernel/eval.h"
#include "kernel/eval_frames.h"
#include "types/series.h"

static bool is_scalar_type(uint8_t t) { return t >= T_SYMBOL && t <= T_TUPLE; }

// Where the current value of a path came from, so that a changed scalar can
// be written back: the first word, or a cell of a block or context series
// (kept as series and index: evaluating the new value may move the data).
struct PathOrigin {
  SerH ser;        // 0: the path's first word
  uint32_t idx;
  bool known;
};

static PathOrigin origin_of(const Cell* container, const Cell* res) {
  SerH s = 0;
  if (is_any_block(container->type)) s = VAL_SERIES(container);
  else if (container->type == T_OBJECT || container->type == T_PORT || container->type == T_ERROR)
    s = CTX_VALUES(VAL_CTX(container));
  if (s && SER_WIDTH(s) == sizeof(Cell) && res >= BLK_HEAD(s) && res < BLK_TAIL(s))
    return PathOrigin{s, (uint32_t)(res - BLK_HEAD(s)), true};
  return PathOrigin{0, 0, false};
}

Cell* eval_path(const Cell* path_in, Pos& pos, bool set) {
  Cell path = *path_in;
  SerH ps = VAL_SERIES(&path);
  uint32_t i = VAL_INDEX(&path);
  if (i >= SER_TAIL(ps)) return set_result(&path);
  Walking walk(ps);   // a paren selector may drop the path
  Cell first = *BLK_AT(ps, i);
  if (!is_word_kind(first.type)) raise_error_arg(ERR_INVALID_PATH, &first);
  const Cell* v = get_word_value(&first);

  // Frame: current value, selector, new value (unset for a get).
  DataMark mark;
  Cell* frame = push_frame(3);   // the data stack never moves
  auto F = [frame](uint32_t k) { return frame + k; };
  *F(0) = *v;
  Cell word = first;   // the word that selected the current value (a call's function word)
  PathOrigin from{0, 0, true};
  i++;
  for (;;) {
    uint8_t t = F(0)->type;
    if (is_function_kind(t)) {
      Cell fn = *F(0);
      Cell* refs = i < SER_TAIL(ps) ? BLK_AT(ps, i) : BLK_TAIL(ps);
      return apply_function(&fn, pos, &word, refs);
    }
    if (t < T_OBJECT || i >= SER_TAIL(ps)) break;
    bool last = i + 1 >= SER_TAIL(ps);
    bool setting = set && last;
    Cell s = *BLK_AT(ps, i);
    if (s.type == T_PAREN) {
      *F(1) = *do_block(VAL_SERIES(&s), VAL_INDEX(&s));
      if (is_throw_value(F(1))) return set_result(F(1));
    } else if (s.type == T_GET_WORD) {
      const Cell* g = get_word_value_unset_ok(&s);
      *F(1) = *g;
      if (last && !set && g->type == T_SET_WORD) {
        setting = true;
        F(1)->type = T_WORD;
      }
    } else {
      *F(1) = s;
    }
    set_unset(F(2));
    if (setting) {
      Pos here = ev.pos;
      Cell* r = do_next_value(pos, false);
      ev.pos = here;
      if (r->type == T_UNSET || r->type == T_END) raise_error_arg(ERR_NEED_VALUE, &path);
      if (is_throw_value(r)) return r;
      *F(2) = *r;
    }
    Cell* res = type_action_table[t](F(0), A_PATH);
    i++;
    if (setting) {
      if (!is_scalar_type(t)) return set_result(res);
      // The changed scalar replaces the one it was taken from.
      Cell changed = *res;
      if (from.known && !from.ser) set_word_value(&first, &changed);
      else if (from.known && from.idx < SER_TAIL(from.ser)) *BLK_AT(from.ser, from.idx) = changed;
      return set_result(F(2));
    }
    if (set) from = origin_of(F(0), res);   // only a set-path writes back
    if (is_word_kind(F(1)->type)) word = *F(1);
    *F(0) = *res;
  }
  return set_result(F(0));
}
