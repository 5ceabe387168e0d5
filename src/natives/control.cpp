// Control-flow natives: conditionals, loops, the throw natives and their
// catchers, and the natives that stop the interpreter.
//
// break, return/exit and throw do not jump: they answer an error value with
// code 0, 1 or 2 carrying the value in arg1 (and a throw's name in arg2).
// Block evaluation stops at such a value and hands it back, so it travels up
// through every native here until one handles it.  The rule throughout: a
// throw value a native does not handle is returned at once, unchanged.
// Raised errors (codes 3 and up), halt and quit are C++ exceptions and pass
// through; every temporary here is held by a SaveMark, so unwinding needs no
// code of ours.
//
// Results: the evaluator answers the shared result cell, which the next
// evaluation overwrites.  A result that must outlive further evaluation (the
// last body result of `while`, `case/all`, `switch/all`) is kept in a slot on
// the save stack, where the collector sees it.
#include <utility>
#include <vector>

#include "boot_args.h"
#include "kernel/core.h"

namespace {

inline Cell* throw_arg1(const Cell* t) { return CTX_VALUE(VAL_CTX(t), ERRF_ARG1); }
inline Cell* throw_arg2(const Cell* t) { return CTX_VALUE(VAL_CTX(t), ERRF_ARG2); }
inline bool is_break(const Cell* v) { return v->type == T_ERROR && VAL_ERR_CODE(v) == ERR_NO_LOOP; }

// The value a loop answers for the break that ended it.
Cell* break_value(const Cell* brk) {
  *RESULT_CELL = *throw_arg1(brk);
  return RESULT_CELL;
}

// A cell on the save stack, re-found by position because the stack moves
// when it grows.  Lives until the enclosing SaveMark pops it.
struct KeptCell {
  uint32_t at;
  explicit KeptCell(const Cell* init) : at(save_depth()) { save_value(init); }
  Cell* get() const { return saved_cell(at); }
  void set(const Cell* v) { *get() = *v; }
  // Copied out before the SaveMark pops the slot; the caller copies at once.
  Cell* result() const {
    *RESULT_CELL = *get();
    return RESULT_CELL;
  }
};

inline Cell* do_block_value(const Cell* blk) { return do_block(VAL_SERIES(blk), VAL_INDEX(blk)); }
inline LoopBody loop_body_of(const Cell* blk) { return LoopBody{VAL_SERIES(blk), VAL_INDEX(blk)}; }

// ---- loop contexts ---------------------------------------------------------
// `repeat`, `foreach` and `remove-each` run a deep copy of the body bound to
// a fresh context holding the loop words, so the words are local to the loop
// and the caller's body stays as it was.  Both are kept on the save stack
// for the loop's duration (the caller's SaveMark releases them).

struct LoopContext {
  CtxH ctx = 0;
  SerH body = 0;
  std::vector<uint32_t> slots;
  LoopBody pass{0, 0};

  // words: word cells ending in an end cell.
  LoopContext(const Cell* words, const Cell* body_block) {
    ctx = make_context_words(0, words);
    Cell obj;
    set_cell(&obj, T_OBJECT, ctx);
    save_value(&obj);
    uint32_t n = SER_TAIL(VAL_SERIES(body_block));
    uint32_t i = VAL_INDEX(body_block);
    body = copy_block_part(VAL_SERIES(body_block), i, i < n ? n - i : 0, true);
    save_series(body);
    bind_block(ctx, BLK_HEAD(body), false);
    pass.blk = body;
    for (const Cell* w = words; w->type != T_END; w++) {
      int s = find_canon_index(ctx, VAL_CANON(w));
      slots.push_back(s < 0 ? 0 : (uint32_t)s);
    }
  }
  Cell* word_value(size_t n) const { return CTX_VALUE(ctx, slots[n]); }
  Cell* run() { return run_loop_pass(pass); }
};

void end_words(std::vector<Cell>& words) {
  Cell end;
  set_end(&end);
  words.push_back(end);
}

// The word argument of foreach/remove-each as plain word cells.
void loop_words(const Cell* arg, std::vector<Cell>& out) {
  out.clear();
  if (arg->type == T_BLOCK) {
    for (const Cell* w = VAL_BLK(arg); w->type != T_END; w++) {
      if (w->type != T_WORD) raise_error_arg(ERR_INVALID_ARG, w);
      out.push_back(*w);
    }
    // With no words the walk would never advance.
    if (out.empty()) raise_error_arg(ERR_INVALID_ARG, arg);
  } else {
    Cell w = *arg;
    w.type = T_WORD;
    out.push_back(w);
  }
  end_words(out);
}

// ---- lists -----------------------------------------------------------------
// A list value: w1 the value series, w2 the current node (0 = tail), w3 the
// links series of {next, previous} pairs; node k holds value cell k - 2,
// entry 0 is {first, last}, entry 1 {free head, free count}.
struct ListLink { uint32_t next, prev; };
inline ListLink* list_links(const Cell* list) { return (ListLink*)SER_DATA(VAL_LIST_LINKS(list)); }
inline Cell* list_node_value(const Cell* list, uint32_t k) { return BLK_AT(VAL_SERIES(list), k - 2); }
inline bool list_node_free(const Cell* list, uint32_t k) { return k && list_links(list)[k].prev == 0xFFFFFFFFu; }

// A list value whose node was removed names no position.
void check_list_position(const Cell* list) {
  if (list_node_free(list, VAL_LIST_NODE(list))) raise_error(ERR_PAST_END);
}

// The element of a byte series at i, as foreach and repeat give it.
void byte_element(const Cell* series, uint32_t i, Cell* out) {
  uint8_t b = STR_HEAD(VAL_SERIES(series))[i];
  if (series->type == T_BINARY) set_integer(out, b);
  else set_char(out, b);
}

// Removes the noted [from, to) ranges in one pass that moves the kept units
// down.  Ranges made stale by a body that shrank the series are clipped.
void remove_ranges(Cell* data, const std::vector<std::pair<uint32_t, uint32_t>>& drop) {
  SerH s = VAL_SERIES(data);
  uint32_t tail = SER_TAIL(s);
  size_t w = SER_WIDTH(s);
  uint8_t* d = SER_DATA(s);
  uint32_t out = drop.front().first < tail ? drop.front().first : tail;
  uint32_t k = out;
  size_t r = 0;
  while (k < tail) {
    while (r < drop.size() && drop[r].second <= k) r++;
    if (r < drop.size() && drop[r].first <= k) {
      k = drop[r].second < tail ? drop[r].second : tail;
      continue;
    }
    if (out != k) memmove(d + (size_t)out * w, d + (size_t)k * w, w);
    out++;
    k++;
  }
  block_changed(s);
  set_series_tail(s, out);
  terminate_series(s);
  if (data->type == T_HASH) rehash_values(data, 0);
}

// foreach and remove-each.
Cell* foreach_walk(Cell* args, bool removing) {
  SaveMark mark;
  std::vector<Cell> words;
  // foreach and remove-each share their first three slots.
  static_assert(ARG_foreach::word == ARG_remove_each::word && ARG_foreach::data == ARG_remove_each::data &&
                ARG_foreach::body == ARG_remove_each::body);
  loop_words(&args[ARG_foreach::word], words);
  Cell* data = &args[ARG_foreach::data];
  if (data->type == T_IMAGE) raise_error_arg(ERR_INVALID_ARG, data);
  LoopContext loop(words.data(), &args[ARG_foreach::body]);
  size_t nw = words.size() - 1;
  SerH ser = VAL_SERIES(data);
  bool list = data->type == T_LIST;
  bool cells = !list && is_any_block(data->type);

  // remove-each: records whose body answered true, as index ranges; list
  // nodes are freed at once instead.
  std::vector<std::pair<uint32_t, uint32_t>> drop;
  std::vector<uint32_t> nodes;

  Cell* r = NONE_CELL;
  uint32_t i = VAL_INDEX(data);
  if (list) check_list_position(data);
  uint32_t node = list ? VAL_LIST_NODE(data) : 0;
  while (true) {
    uint32_t rec = i;
    if (list) {
      // A node the body removed ends the walk: its links lead into the
      // free list, not on through the list.
      if (!node || list_node_free(data, node)) break;
      nodes.clear();
      for (size_t w = 0; w < nw; w++) {
        if (node && !list_node_free(data, node)) {
          *loop.word_value(w) = *list_node_value(data, node);
          nodes.push_back(node);
          node = list_links(data)[node].next;
        } else {
          set_none(loop.word_value(w));
        }
      }
    } else {
      // The tail is read again every pass: the body may change the series.
      uint32_t tail = SER_TAIL(ser);
      if (i >= tail) break;
      for (size_t w = 0; w < nw; w++, i++) {
        Cell* slot = loop.word_value(w);
        if (i >= tail) set_none(slot);
        else if (cells) *slot = *BLK_AT(ser, i);
        else byte_element(data, i, slot);
      }
    }
    r = loop.run();
    // The links are read again after the body, from the record's last node,
    // so values the body inserted or removed after it are followed.
    if (list && !nodes.empty() && !list_node_free(data, nodes.back()))
      node = list_links(data)[nodes.back()].next;
    if (is_throw_value(r)) {
      if (!removing) return is_break(r) ? break_value(r) : r;
      if (is_break(r)) break;
      // Any other throw: what was noted is still removed, then it passes on.
      KeptCell thrown(r);
      if (!drop.empty()) remove_ranges(data, drop);
      return thrown.result();
    }
    if (removing && is_true(r)) {
      if (list) {
        for (uint32_t k : nodes) {
          if (list_node_free(data, k)) continue;   // the body removed it already
          uint32_t next = list_links(data)[k].next;
          if (VAL_LIST_NODE(data) == k) set_val_index(data, next);
          list_free_nodes(data, k, next);
        }
      } else if (!drop.empty() && drop.back().second == rec) {
        drop.back().second = i;
      } else {
        drop.emplace_back(rec, i);
      }
    }
  }
  if (!removing) return r;
  if (!drop.empty()) remove_ranges(data, drop);
  return data;
}

}  // namespace

// ---- conditionals ------------------------------------------------------------

// if condition then-block /else else-block
Cell* N_if(Cell* args, Pos*) {
  if (is_true(&args[ARG_if::condition])) return do_block_value(&args[ARG_if::then_block]);
  if (ref_on(args, ARG_if::else_)) return do_block_value(&args[ARG_if::else_block]);
  return NONE_CELL;
}

// either condition true-block false-block
Cell* N_either(Cell* args, Pos*) {
  return do_block_value(is_true(&args[ARG_either::condition]) ? &args[ARG_either::true_block] : &args[ARG_either::false_block]);
}

// unless condition block
Cell* N_unless(Cell* args, Pos*) {
  if (is_true(&args[ARG_unless::condition])) return NONE_CELL;
  return do_block_value(&args[ARG_unless::block]);
}

Cell* N_not(Cell* args, Pos*) { return result_logic(!is_true(&args[ARG_not::value])); }

// all block: none at the first false result, else the last result (true for
// an empty block).  Error values returned as results count as true.
Cell* N_all(Cell* args, Pos*) {
  Pos p{VAL_SERIES(&args[ARG_all::block]), VAL_INDEX(&args[ARG_all::block])};
  if (pos_at_end(p)) return TRUE_CELL;
  while (true) {
    Cell* r = eval_next(p);
    if (is_throw_value(r)) return r;
    if (!is_true(r)) return NONE_CELL;
    if (pos_at_end(p)) return r;
  }
}

// any block: the first result that is true, else none.
Cell* N_any(Cell* args, Pos*) {
  Pos p{VAL_SERIES(&args[ARG_any::block]), VAL_INDEX(&args[ARG_any::block])};
  while (!pos_at_end(p)) {
    Cell* r = eval_next(p);
    if (is_true(r)) return r;   // a throw value is true too, and passes on
  }
  return NONE_CELL;
}

// case block /all
Cell* N_case(Cell* args, Pos*) {
  SaveMark mark;
  bool all = ref_on(args, ARG_case::all);
  KeptCell last(NONE_CELL);
  Pos p{VAL_SERIES(&args[ARG_case::block]), VAL_INDEX(&args[ARG_case::block])};
  while (!pos_at_end(p)) {
    Cell* c = do_next_value(p, false);
    if (!is_true(c)) {
      if (!pos_at_end(p)) p.idx++;   // skip the one value that follows
      continue;
    }
    if (c->type == T_ERROR) return c;
    if (c->type == T_UNSET) raise_error(ERR_NO_RETURN);
    Cell* r;
    if (pos_at_end(p)) {
      r = TRUE_CELL;
    } else {
      r = do_next_value(p, false);
      if (r->type == T_BLOCK) {
        Cell blk = *r;   // r is the shared result cell; do_block overwrites it
        r = do_block_value(&blk);
        if (r->type == T_UNSET) r = TRUE_CELL;
      }
    }
    if (!all || r->type == T_ERROR) return r;
    last.set(r);
  }
  return last.result();
}

// switch value cases /default case /all
Cell* N_switch(Cell* args, Pos*) {
  SaveMark mark;
  const Cell* value = &args[ARG_switch::value];
  SerH cases = VAL_SERIES(&args[ARG_switch::cases]);
  bool all = ref_on(args, ARG_switch::all);
  bool matched = false;
  KeptCell last(NONE_CELL);
  // Indexes, not pointers: a case block may change the cases block.
  for (uint32_t i = VAL_INDEX(&args[ARG_switch::cases]); i < SER_TAIL(cases); i++) {
    Cell* c = BLK_AT(cases, i);
    if (c->type == T_BLOCK || !cells_equal(c, value, false)) continue;
    matched = true;
    uint32_t j = i + 1;
    while (j < SER_TAIL(cases) && BLK_AT(cases, j)->type != T_BLOCK) j++;
    if (j >= SER_TAIL(cases)) break;
    Cell blk = *BLK_AT(cases, j);
    Cell* r = do_block_value(&blk);
    if (!all || is_throw_value(r)) return r;
    last.set(r);
    i = j;
  }
  if (matched) return last.result();
  if (!ref_on(args, ARG_switch::default_)) return NONE_CELL;
  if (args[ARG_switch::case_].type == T_BLOCK) return do_block_value(&args[ARG_switch::case_]);
  return &args[ARG_switch::case_];
}

// ---- loops -----------------------------------------------------------------

// loop count block
Cell* N_loop(Cell* args, Pos*) {
  int32_t count = VAL_INT(&args[ARG_loop::count]);
  Cell* r = UNSET_CELL;
  LoopBody body = loop_body_of(&args[ARG_loop::block]);
  while (count > 0) {
    if (body.pass == loop_pass_code) {
      r = loop_passes_code(body.blk, body.index, &count);
    } else {
      r = run_loop_pass(body);
      count--;
    }
    if (is_throw_value(r)) return is_break(r) ? break_value(r) : r;
  }
  return r;
}

// repeat 'word value body
Cell* N_repeat(Cell* args, Pos*) {
  SaveMark mark;
  std::vector<Cell> words{args[ARG_repeat::word]};
  words[0].type = T_WORD;
  end_words(words);
  Cell series = args[ARG_repeat::value];
  if (series.type == T_LIST) {
    series = *list_to_block(&args[ARG_repeat::value]);
    save_value(&series);
  }
  if (series.type == T_IMAGE) raise_error_arg(ERR_INVALID_ARG, &series);
  LoopContext loop(words.data(), &args[ARG_repeat::body]);
  Cell* r = UNSET_CELL;

  if (series.type == T_INTEGER) {
    int64_t max = VAL_INT(&series);
    // The word's place, read again after each pass: the body may have
    // changed its value or the context's values series.
    const CtxH ctx = loop.ctx;
    const uint32_t slot = loop.slots[0];
    LoopBody pass = loop.pass;
    set_integer(CTX_VALUE(ctx, slot), 1);
    if (max < 1) return r;
    // The counter stepped after a pass (the body may have set it): false
    // once it is no integer or stepping would pass max (or wrap).
    auto step = [ctx, slot, max] {
      Cell* v = CTX_VALUE(ctx, slot);
      if (v->type != T_INTEGER || (int64_t)VAL_INT(v) + 1 > max) return false;
      set_integer(v, VAL_INT(v) + 1);
      return true;
    };
    // The first passes, and the walker's, until those say the body's passes
    // run from its form or code: the rest then run in one call (the counter
    // stepped between them there), called again only after a pass that
    // entered the block as the walker does.
    Cell* (*counted)(SerH, uint32_t, CtxH, uint32_t, int32_t) = nullptr;
    while (!counted) {
      if (pass.pass) r = pass.pass(pass.blk, pass.index);
      else {
        r = do_loop_pass(pass.blk, pass.index);
        pass.pass = loop_body_pass(pass.blk, pass.index);
        counted = pass.pass == loop_pass_form ? count_passes_form : pass.pass == loop_pass_code ? count_passes_code : nullptr;
      }
      if (is_throw_value(r)) return is_break(r) ? break_value(r) : r;
      if (!step()) return r;
    }
    while (true) {
      r = counted(pass.blk, pass.index, ctx, slot, (int32_t)max);
      if (is_throw_value(r)) return is_break(r) ? break_value(r) : r;
      if (!step()) return r;
    }
  }

  SerH ser = VAL_SERIES(&series);
  bool cells = is_any_block(series.type);
  LoopBody pass = loop.pass;
  for (uint32_t i = VAL_INDEX(&series); i < SER_TAIL(ser); i++) {
    Cell* slot = loop.word_value(0);
    if (cells) *slot = *BLK_AT(ser, i);
    else byte_element(&series, i, slot);
    r = run_loop_pass(pass);
    if (is_throw_value(r)) return is_break(r) ? break_value(r) : r;
  }
  return r;
}

// foreach 'word data body
Cell* N_foreach(Cell* args, Pos*) { return foreach_walk(args, false); }

// remove-each 'word data body
Cell* N_remove_each(Cell* args, Pos*) { return foreach_walk(args, true); }

// while cond-block body-block
Cell* N_while(Cell* args, Pos*) {
  SaveMark mark;
  KeptCell last(NONE_CELL);
  LoopBody cond = loop_body_of(&args[ARG_while::cond_block]);
  LoopBody body = loop_body_of(&args[ARG_while::body_block]);
  while (true) {
    Cell* c = run_loop_pass(cond);
    if (c->type == T_UNSET) raise_error(ERR_NO_RETURN);
    if (is_throw_value(c)) return is_break(c) ? break_value(c) : c;
    if (!is_true(c)) return last.result();
    Cell* r = run_loop_pass(body);
    if (is_throw_value(r)) return is_break(r) ? break_value(r) : r;
    last.set(r);
  }
}

// until block
Cell* N_until(Cell* args, Pos*) {
  LoopBody body = loop_body_of(&args[ARG_until::block]);
  while (true) {
    Cell* r = run_loop_pass(body);
    if (is_throw_value(r)) return is_break(r) ? break_value(r) : r;
    if (r->type == T_UNSET) raise_error(ERR_NO_RETURN);
    if (is_true(r)) return r;
  }
}

// ---- throws and catchers ---------------------------------------------------------

// break /return value
Cell* N_break(Cell* args, Pos*) {
  return make_error(ERR_NO_LOOP, ref_on(args, ARG_break::return_) ? &args[ARG_break::value] : UNSET_CELL, nullptr, nullptr);
}

Cell* N_exit(Cell*, Pos*) { return make_error(ERR_NO_FUNCTION, UNSET_CELL, nullptr, nullptr); }

Cell* N_return(Cell* args, Pos*) { return make_error(ERR_NO_FUNCTION, &args[ARG_return::value], nullptr, nullptr); }

// throw value /name word
Cell* N_throw(Cell* args, Pos*) {
  return make_error(ERR_NO_CATCH, &args[ARG_throw::value], ref_on(args, ARG_throw::name) ? &args[ARG_throw::word] : nullptr, nullptr);
}

// catch block /name word
Cell* N_catch(Cell* args, Pos*) {
  Cell* r = do_block_value(&args[ARG_catch::block]);
  if (!(r->type == T_ERROR && VAL_ERR_CODE(r) == ERR_NO_CATCH)) return r;   // break/return pass
  if (ref_on(args, ARG_catch::name)) {
    const Cell* name = throw_arg2(r);
    if (!is_word_kind(name->type)) return r;
    Sym canon = VAL_CANON(name);
    const Cell* want = &args[ARG_catch::word];
    bool hit = false;
    if (want->type == T_BLOCK) {
      for (const Cell* w = VAL_BLK(want); w->type != T_END && !hit; w++)
        hit = is_word_kind(w->type) && VAL_CANON(w) == canon;
    } else {
      hit = VAL_CANON(want) == canon;
    }
    if (!hit) return r;
  }
  *RESULT_CELL = *throw_arg1(r);
  return RESULT_CELL;
}

// try block: the block's value, or the error raised inside it.
Cell* N_try(Cell* args, Pos*) {
  Pos p{VAL_SERIES(&args[ARG_try::block]), VAL_INDEX(&args[ARG_try::block])};
  return do_block_caught(p, true);
}

// disarm error: the same error context, seen as an object.
Cell* N_disarm(Cell* args, Pos*) {
  set_cell(&args[ARG_disarm::error], T_OBJECT, VAL_CTX(&args[ARG_disarm::error]));
  return &args[ARG_disarm::error];
}

Cell* N_comment(Cell*, Pos*) { return UNSET_CELL; }

Cell* N_else(Cell*, Pos*) { raise_error(ERR_ELSE_GONE); }

// ---- stopping ----------------------------------------------------------------

Cell* N_halt(Cell*, Pos*) { do_halt(); }

// quit /return value
Cell* N_quit(Cell* args, Pos*) { do_quit(ref_on(args, ARG_quit::return_) ? VAL_INT(&args[ARG_quit::value]) : 0); }

// The evaluator runs these four without a frame when it can (they are on
// every pass of most loops); it must know their routines before boot
// registers them, so they are marked at static initialisation.
namespace {
struct ShortcutMarks {
  ShortcutMarks() {
    mark_shortcut_native(N_if, "if");
    mark_shortcut_native(N_either, "either");
    mark_shortcut_native(N_unless, "unless");
    mark_shortcut_native(N_not, "not");
  }
} shortcut_marks;
}  // namespace
