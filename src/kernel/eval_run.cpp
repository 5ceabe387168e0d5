// The evaluator's runner: the ops eval_compile.cpp made of a block's steps,
// taken as the tree walker takes the steps they stand for, with the same
// counts, results, errors, `near` and trace (tracing hands every step
// back).  Each step op reads what the words hold now and checks it before
// it counts or changes anything; on a mismatch it hands its position back
// to the walker, which takes that step and the rest the ordinary way.  A
// step that runs code (a call, a chosen block, a paren) may change the
// block: the runner reads its form again only while the block keeps the
// stamp the form was made under.

#include "kernel/eval_protocol.h"
#include "types/series.h"

// A position as one word, as chosen_block_at takes it (a Pos copy is put
// together from its halves).
static inline uint64_t pos_bits(const Pos& p) {
  uint64_t b;
  memcpy(&b, &p, sizeof b);
  return b;
}

#if TOVRA_RESOLVED_FORM

// native_call and pick_step past their trace and collection test, for a
// caller that saw trace off and no collection due with no code run since.
static Cell* native_run(const CodeOp* op, Pos& p, uint32_t = 0);
static Cell* pick_run(const CodeOp* op, Pos& p, uint32_t = 0);
// run_step's table with those two in place of native_call and pick_step,
// and terms_step past its tests (a chosen block's sum of calls).
extern const StepRunner checked_step_runners[OP_COUNT];

// An expression at op that is a call, do_next_value's way; null, with
// nothing done, when it is not as compiled.
static inline Cell* call_expr(const CodeOp* op, Pos& p) {
  if (op->code == OP_CALL_NATIVE) return native_call(op, p);
  if (op->code == OP_STEP_PICK) return pick_step(op, p);
  return nullptr;
}

// The count of the held callee's keys (its spare byte) of the CALL_NATIVE at op.
static inline uint32_t held_key_count(const CodeOp* op) {
  uint8_t nkeys;
  memcpy(&nkeys, (const char*)(op + AT_HELD) + offsetof(Cell, spare), 1);
  return nkeys;
}

// The notes (ARG_TYPES) of the arguments of the CALL_NATIVE at op.
static inline CodeOp* arg_notes(const CodeOp* op) {
  return const_cast<CodeOp*>(op + op[AT_ARGS].at);
}

// The function word of the call at op whose step started at start: the
// word, or the path's first.  Read from the block, so only while it keeps
// the stamp it had then.
static inline Cell call_word(const CodeOp* op, const Pos& start) {
  const Cell* c = BLK_AT(start.ser, start.idx);
  return (op[AT_ARGS].kind & ARGS_PATH) ? *BLK_AT(op[AT_ARGS].ctx, VAL_INDEX(c)) : *c;
}

// Argument i of the call at op whose note does not say its type passes:
// check_arg's full check, the type noted when it passes (a key without a
// type block has no note).  fword: the call's word, null while the block
// still holds it at start.
[[gnu::noinline]] static void check_arg_noting(const CodeOp* op, const Cell* func, uint32_t i, const Cell* arg,
                                               const Cell* fword, const Pos& start) {
  // At head or tail only a type that moves by index is noted (see
  // index_move_step).
  const bool noting = !(op[AT_ARGS].kind & ARGS_INDEX_MOVE) || moves_by_index(arg->type);
  const Cell* key = BLK_HEAD(CTX_KEYS(VAL_FUNC_ARGS(func))) + i;
  if (!arg_accepted(func, key, arg->type)) {
    Cell word;
    if (!fword) {
      word = call_word(op, start);
      fword = &word;
    }
    check_arg_slow(func, key, arg, fword, false, false);
  }
  if (key->w2 && noting) note_type(arg_notes(op) + i, func, key, arg->type);
}

// An argument that is a chain, taken without a step as fetch_expr takes
// it; false, with nothing done, for any other or one the walker would not
// take so.  untraced: the caller saw trace off and no code ran since.
[[gnu::always_inline]] static inline bool chain_arg(const CodeOp* a, Pos& p, Cell* out, bool untraced) {
  if (a->code != OP_OPERAND || (!untraced && ev.trace) || !chain_value(a, a->n, BLK_HEAD(p.ser), out)) return false;
  // The position stored between the two counts: GCC otherwise adds them
  // as a vector, six instructions more.
  ev.evals += 1 + a->n;
  p.idx = a->at + 1 + 2 * a->n;
  ev.calls += a->n;
  return true;
}

// A CALL_NATIVE of head or tail whose one argument is a chain with no op
// after it (ARGS_MOVE_CHAIN, known while the block is as compiled), taken
// into out as native_call takes the step when nothing in it can fail: the
// argument a series whose index moves, its type accepted.  False, with
// nothing counted or moved (out may be written), for anything else
// (native_call takes that).  Its caller
// has seen trace off and no collection due, with no code run since; ev.pos
// is its caller's and is left so.  A type is noted at a head or tail only
// when it also moves by index.
[[gnu::always_inline]] static inline bool index_move_step(const CodeOp* op, Pos& p, Cell* out) {
  const CodeOp* a = op + AT_ARGUMENTS;
  const Cell* fv = CTX_VALUE(op->ctx, op->slot);
  // The value goes straight into out (a frame cell not yet taken, which
  // the caller fills again when this answers false).
  if (!same_callee(fv, op + AT_HELD) || !chain_value(a, a->n, BLK_HEAD(p.ser), out)) return false;
  const uint8_t t = out->type;
  CodeOp* note = arg_notes(op);
  if (!noted(note, t)) {
    const Cell* key = BLK_HEAD(CTX_KEYS(VAL_FUNC_ARGS(fv)));
    if (!moves_by_index(t) || !arg_accepted(fv, key, t)) return false;
    if (key->w2) note_type(note, fv, key, t);
  }
  const uint32_t end = a->at + 1 + 2 * a->n;
  const bool head = fv->w3 == A_HEAD;
  // The step's counts and checks, then the argument's, in native_call's
  // order; the step's position is needed only by a periodic check's error.
  if (count_down(ev.stack_countdown)) {
    ev.evals++;
    const Pos call_pos = ev.pos;
    ev.pos = p;
    periodic_checks();
    ev.pos = call_pos;
    ev.evals += 1 + a->n;
  } else {
    ev.evals += 2 + a->n;
  }
  p.idx = end;
  ev.calls += 1 + a->n;
  out->w2 = head ? 0 : VAL_TAIL(out);
  return true;
}

// An argument of a call being gathered, as gather_run takes it into out
// (a chain without a step, else do_next_value's way), checked against its
// key; answers a break, return or throw met.
// (A condition of if, either or unless taken without a step is not
// checked: checked says.)
[[gnu::noinline]] static Cell* take_arg(const CodeOp* a, Pos& p, Cell* out, const Cell* func, const Cell* key,
                                 const Cell* fword, const Pos& call_pos, bool checked = true) {
  if (chain_arg(a, p, out, false)) {
    if (checked) check_arg(func, key, out, fword, false, false);
    return nullptr;
  }
  if (Cell* r = call_expr(a, p)) {
    *out = *r;
    goto taken;
  }
  // The walker's way: without a step where it can, else a step.
  if (fetch_value(p, out)) {
    if (checked) check_arg(func, key, out, fword, false, false);
    return nullptr;
  }
  *out = *do_next_value(p, false);
taken:
  ev.pos = call_pos;
  if (is_throw_value(out)) return out;
  check_arg(func, key, out, fword, false, false);
  return nullptr;
}

// Argument i of the call at op (fn) as take_arg takes it, a call's own
// ops run here when it is one (the usual case after the chains), else
// through take_arg.  The call's note is read after the argument's code
// only while the block keeps its stamp (its form is then the same).
// checked: the caller saw trace off and no collection due, with no code
// run since.
template <bool Checked = false>
[[gnu::always_inline]] static inline Cell* take_call_arg(const CodeOp* a, Pos& p, Cell* out, const CodeOp* op,
                                                         const Cell* fn, uint32_t i, const Cell* fword,
                                                         const Pos& call_pos, uint32_t stamp, bool* noted_now) {
  *noted_now = false;
  // A function's call (a STEP_CALL) is taken here only untraced: an
  // argument before it may have turned trace on.
  if (Cell* r = a->code == OP_CALL_NATIVE               ? (Checked ? native_run(a, p) : native_call(a, p))
                : a->code == OP_STEP_PICK               ? (Checked ? pick_run(a, p) : pick_step(a, p))
                : a->code == OP_STEP_CALL && !tracing() ? call_step(a, p)
                                                        : nullptr) {
    copy_cell_words(out, r);
    ev.pos = call_pos;
    if (is_throw_value(out)) return out;
    if (SER(p.ser)->stamp == stamp) {
      const CodeOp* note = arg_notes(op) + i;
      *noted_now = noted(note, out->type);
      if (!*noted_now && !untyped_passes(note, out->type)) check_arg_noting(op, fn, i, out, fword, call_pos);
    } else {
      check_arg(fn, BLK_HEAD(CTX_KEYS(VAL_FUNC_ARGS(fn))) + i, out, fword, false, false);
    }
    return nullptr;
  }
  return take_arg(a, p, out, fn, BLK_HEAD(CTX_KEYS(VAL_FUNC_ARGS(fn))) + i, fword, call_pos);
}

// The entry of a block taken without a call level of its own, its entry
// counted by the caller: marked as walked, step(p) run from index (it
// answers the result so far), the walker's steps after it, ev.pos put back
// to pos (the caller's, as one word) and the result in the result cell.
// Walked: the step takes the walker's steps after it itself (a paren, which
// knows whether any cells follow without reading the tail again).
template <bool Walked = false, typename Step>
[[gnu::always_inline]] inline static Cell* enter_block(SerH blk, uint32_t index, uint64_t pos, Step step) {
  Walking walk(blk);
  Pos p{blk, index};
  Cell* r = step(p);
  if (!Walked && p.idx < SER_TAIL(blk)) r = walk_rest(p, r);
  memcpy(&ev.pos, &pos, sizeof pos);
  return r == RESULT_CELL ? r : set_result(r);
}

// A block run as a chosen block or a paren: entered here, with no call
// level of its own, when it has its form for that index under its stamp
// (one plain step as a whole taken at once), else by run_block_code,
// which compiles it.  untraced: the caller saw trace off and nothing ran
// since.  pos: ev.pos (as one word) when the caller has it at hand, put
// back after the block as the walker's block entry puts back what it
// saved.
[[gnu::always_inline]] inline static Cell* chosen_block_at(SerH blk, uint32_t index, bool untraced, uint64_t pos) {
  const CodeForm* f = code_form_of(blk);
  if (!f || f->stamp != SER(blk)->stamp || f->index != index || (!untraced && ev.trace))
    return run_block_code(blk, index);
  count_block_entry(blk);
  // The usual chosen block first: a step that runs code.
  const bool step_first = f->step_first;
  if (!step_first && f->whole) {
    if (run_whole_step(f, blk, RESULT_CELL)) return RESULT_CELL;
    return walk_block(blk, index);
  }
  return enter_block(blk, index, pos, [&](Pos& p) {
    return step_first ? step_first_run(f, p) : f->count ? run_code(f, p, UNSET_CELL, 0) : UNSET_CELL;
  });
}
// A pick's chosen block b whose one step the pick holds (h its
// HELD_BLOCK), entered as chosen_block_at enters it and its step taken from
// h's ops while the block keeps the stamp noted there; else chosen_block_at,
// with nothing done.  The caller saw trace off with nothing run since; pos
// as chosen_block_at's.  Checked: it saw calls untraced and no collection
// due as well, so a native's call is made past those tests.
[[gnu::noinline]] static Cell* chosen_block_apart(SerH blk, uint32_t index, uint64_t pos) {
  return chosen_block_at(blk, index, true, pos);
}
template <bool Checked = false>
[[gnu::always_inline]] inline static Cell* held_block_at(const CodeOp* h, const Cell* b, uint64_t pos) {
  const SerH blk = VAL_SERIES(b);
  if (SER(blk)->stamp != h->slot) return chosen_block_apart(blk, VAL_INDEX(b), pos);
  count_block_entry(blk);
  const CodeOp* op = h + h->n;
  const uint32_t index = h->at, stamp = h->slot;
  if (h->kind == HELD_VALUE) {
    if (value_step(op, BLK_HEAD(blk), RESULT_CELL)) return RESULT_CELL;
    return walk_block(blk, index);
  }
  return enter_block(blk, index, pos, [&](Pos& p) {
    Cell* r = Checked ? checked_step_runners[op->code](op, p, stamp) : run_step(op, p, stamp);
    if (r) step_done(r, p);
    else r = UNSET_CELL;
    return r;
  });
}
[[gnu::always_inline]] inline static Cell* run_chosen_block(SerH blk, uint32_t index) {
  uint64_t pos;
  memcpy(&pos, &ev.pos, sizeof pos);
  return chosen_block_at(blk, index, false, pos);
}

// A STEP_CALL, as word_call_step takes it; a function's call is made here.
// Null, with nothing done, when the word holds no function, native or
// action now, or calls are traced.
Cell* call_step(const CodeOp* op, Pos& p, uint32_t) {
  const Cell* fv = CTX_VALUE(op->ctx, op->slot);
  const uint8_t vt = fv->type;
  if (ev.trace_functions || (vt != T_FUNCTION && vt != T_NATIVE && vt != T_ACTION)) return nullptr;
  if (vt != T_FUNCTION || (gc.pending && !gc_blocker)) return word_call_step(p);
  return function_step(fv, p, [&](const Cell* fn, const Cell* word, const Pos& start) {
    return call_function_at(fn, p, word, start);
  });
}

// Which block a pick runs, by kind and the condition's truth: the first,
// the second or (-1) none.
static constexpr int8_t chosen_block_of[SC_UNLESS + 1][2] = {{-1, -1}, {-1, 0}, {1, 0}, {0, -1}};

// The rest of a STEP_PICK once its condition is known and the step has
// counted itself: the blocks at p as call_shortcut takes them.  compiled:
// p is where the compiler found the blocks and the block keeps the stamp
// it had then, so they are literal blocks with no op after them still.
[[gnu::always_inline]] static inline Cell* pick_blocks(const Cell* fn, const Cell* cond, uint8_t kind, Pos& p,
                                                       const Pos& start, const Cell* fword, bool compiled) {
  const uint32_t blocks = kind == SC_EITHER ? 2u : 1u;
  CtxH ctx = VAL_FUNC_ARGS(fn);
  const SeriesNode* s = SER(p.ser);
  const uint32_t i = p.idx;
  const Cell* c = (const Cell*)s->data + i;
  // Literal blocks with no op after them, as call_shortcut asks.
  bool literal = !ev.trace && (compiled || (i + blocks <= s->tail && c[0].type == T_BLOCK &&
                                            (blocks < 2 || c[1].type == T_BLOCK) &&
                                            (i + blocks >= s->tail || !is_op_word(c + blocks))));
  if (!literal || !shortcut_blocks_typed(shortcut_checks[fn->w3], fn, blocks)) {
    // As call_shortcut takes blocks that are not literal ones.
    DataMark mark;
    Cell* frame = push_frame(CTX_LEN(ctx) + 2);
    frame[0] = *cond;
    if (Cell* thrown = gather_args(fn, frame, p, fword, nullptr, start, 1)) return set_result(thrown);
    return run_native_or_action(fn, frame, &p);
  }
  ev.evals += blocks;
  p.idx = i + blocks;
  const int k = chosen_block_of[kind][is_true(cond)];
  return k < 0 ? set_result(NONE_CELL) : run_chosen_block(VAL_SERIES(c + k), VAL_INDEX(c + k));
}

static Cell* type_test_step(const CodeOp* op, Pos& p);

// A STEP_PICK whose condition is a call (`either series? :value [...]
// [...]`): the step counted, the condition taken from its ops (or the
// walker's way) and checked as call_shortcut checks one it evaluated.
[[gnu::noinline]] static Cell* cond_call_pick(const CodeOp* op, Pos& p) {
  const Cell fn = *CTX_VALUE(op->ctx, op->slot);
  const Cell fword = *BLK_AT(p.ser, p.idx);
  // The condition may change the block (and free its form): what is read
  // of the op is read now.
  const uint8_t kind = op->kind;
  const uint32_t blocks_at = op->at + op->n, stamp = SER(p.ser)->stamp;
  const Pos start = p;
  ev.evals++;
  ev.pos = start;
  p.idx++;
  count_down_checks();
  ev.calls++;
  const CodeOp* cop = op + AT_CONDITION;
  const Cell* keys = BLK_HEAD(CTX_KEYS(VAL_FUNC_ARGS(&fn)));
  Cell cond;
  // A call (the usual condition) taken here as take_arg takes it.
  if (Cell* c = cop->code != OP_CALL_NATIVE         ? nullptr
                : cop[AT_ARGS].kind & ARGS_TYPE_TEST ? type_test_step(cop, p)
                                                     : native_run(cop, p)) {
    cond = *c;
    ev.pos = start;
    if (is_throw_value(&cond)) return set_result(&cond);
    check_arg(&fn, keys, &cond, &fword, false, false);
  } else if (Cell* thrown = take_arg(cop, p, &cond, &fn, keys, &fword, start, false)) {
    return set_result(thrown);
  }
  const bool compiled = p.idx == blocks_at && SER(p.ser)->stamp == stamp;
  Cell* r;
  if (compiled && !ev.trace && shortcut_blocks_typed(shortcut_checks[fn.w3], &fn, kind == SC_EITHER ? 2u : 1u)) {
    // The blocks as compiled, untraced: the chosen one run at once, as
    // pick_step runs it.
    const uint32_t blocks = kind == SC_EITHER ? 2u : 1u;
    const Cell* b = BLK_AT(p.ser, p.idx);
    ev.evals += blocks;
    p.idx += blocks;
    const int k = chosen_block_of[kind][is_true(&cond)];
    const uint64_t at = pos_bits(ev.pos);
    r = k < 0 ? set_result(NONE_CELL) : held_block_at(op + AT_HELD_BLOCKS + k, b + k, at);
  } else {
    r = pick_blocks(&fn, &cond, kind, p, start, &fword, compiled);
  }
  if (ev.trace) r = trace_result(r);
  // The block as compiled: no op after the blocks.
  if (compiled && SER(p.ser)->stamp == stamp) return r;
  return take_infix_ops(r, p, start);
}

// A pick's condition (an operand, then n op pairs) as chain_value takes
// it, only its truth kept (a word's value is not copied): 1 or 0; -1 when
// the walker would not take it so.
[[gnu::always_inline]] static inline int chain_truth(const CodeOp* o, uint32_t n, const Cell* data) {
  if (n == 0) {
    // A word holding none or a logic (a refinement, a flag) is plain data:
    // its truth at once, without the tests for what the walker evaluates.
    if (o->kind == OPERAND_WORD) {
      const Cell* v = CTX_VALUE(o->ctx, o->slot);
      if (v->type == T_NONE) return 0;
      if (v->type == T_LOGIC) return v->w1 != 0;
    }
    const Cell* v = operand_value(o, data);
    return v ? is_true(v) : -1;
  }
  if (n == 1) {
    // One comparison (`n < 2`): its truth without making the logic.
    int32_t a, b;
    if (!int_operand(o, &a)) return -1;
    const Cell* opv = CTX_VALUE(o[1].ctx, o[1].slot);
    if (opv->type != T_OP || !int_operand(o + 2, &b)) return -1;
    // The usual conditions' comparisons (a recursion's base case, a
    // count's bound) first: the switch over the rest is a jump table.
    const int action = (int)opv->w3;
    const int c = action == A_LESSERQ  ? a < b
                  : action == A_EQUALQ ? a == b
                                       : integer_compare(action, a, b);
    if (c >= 0) return c;
    Cell res;
    return integer_infix(&res, action, a, b) ? is_true(&res) : -1;
  }
  Cell res;
  return chain_ops(o, n, res) ? is_true(&res) : -1;
}

// A STEP_PICK past its checks (truth: its condition's; kind, n and blocks
// as read from op): the counts, the chosen block run, trace and the ops
// after it.
[[gnu::always_inline]] static inline Cell* pick_chosen(const CodeOp* op, Pos& p, uint32_t truth, size_t kind, uint32_t n,
                                                       uint32_t blocks) {
  const uint64_t at = pos_bits(p);
  Pos start;
  memcpy(&start, &at, sizeof start);
  memcpy(&ev.pos, &at, sizeof at);
  if (ev.stack_countdown > 1) {
    // The periodic checks are not due: nothing can fail between the
    // step's count and its condition's, so both are added at once.
    ev.stack_countdown--;
    ev.evals += 2 + n + blocks;
  } else {
    ev.evals++;
    count_down_checks();
    ev.evals += 1 + n + blocks;
  }
  ev.calls += 1 + n;
  const uint32_t end = op->at + 2 + 2 * n + blocks;
  const Cell* b = BLK_AT(p.ser, end - blocks);
  p.idx = end;
  const int k = chosen_block_of[kind][truth];
  Cell* r = k < 0 ? set_result(NONE_CELL) : held_block_at<true>(op + AT_HELD_BLOCKS + k, b + k, at);
  if (ev.trace) r = trace_result(r);
  return take_infix_ops(r, p, start);
}

// A STEP_PICK, as word_call_step and call_shortcut take it: the same
// counts, checks, chosen block, result and ops after it.  Null, with
// nothing done, when the word no longer holds the native as it was, its
// checks are not made, the condition is not one the walker takes without
// a step or a type block no longer takes blocks.  The native held is one
// of kind (the compiler saw it so, and a routine's kind is fixed once boot
// has registered it), so its routine's check row is read from the held
// cell.
// Checked: its caller saw calls untraced and no collection due, with no
// code run since (pick_run); the usual step, pick_step, tests them, at its
// start where its entry was quicker than a call past them.
template <bool Checked>
[[gnu::always_inline]] static inline Cell* pick_at(const CodeOp* op, Pos& p) {
  if (!Checked && (tracing() || (gc.pending && !gc_blocker))) return nullptr;
  const Cell* fn = CTX_VALUE(op->ctx, op->slot);
  const uint8_t kind = op->kind;
  if (!same_callee(fn, op + AT_HELD)) return nullptr;
  ShortcutCheck& sc = shortcut_checks[fn->w3];
  if (sc.ctx != VAL_FUNC_ARGS(fn)) return nullptr;
  const CodeOp* cop = op + AT_CONDITION;
  if (cop->code != OP_OPERAND) return cond_call_pick(op, p);
  const uint32_t n = op->n, blocks = kind == SC_EITHER ? 2u : 1u;
  const int truth = chain_truth(cop, n, BLK_HEAD(p.ser));
  if (truth < 0 || !shortcut_blocks_typed(sc, fn, blocks)) return nullptr;
  return pick_chosen(op, p, truth, kind, n, blocks);
}
Cell* pick_step(const CodeOp* op, Pos& p, uint32_t) { return pick_at<false>(op, p); }

// The ops after a counted pick whose chosen block answered r (at: the
// step's position, as one word), as pick_at takes them.
[[gnu::noinline]] static Cell* pick_after(Cell* r, Pos& p, uint64_t at) {
  Pos start;
  memcpy(&start, &at, sizeof start);
  if (ev.trace) r = trace_result(r);
  return take_infix_ops(r, p, start);
}
// A counted pick's chosen block (h its HELD_BLOCK, b the block) as
// pick_at runs it, then pick_after's end.
// The ops after it are pick_after's, out of line, so that the usual pick
// (no op after it) saves fewer registers.
[[gnu::noinline]] static Cell* pick_held_apart(const CodeOp* h, const Cell* b, Pos& p, uint64_t at) {
  Cell* r = held_block_at<true>(h, b, at);
  if (ev.trace || p.idx < SER_TAIL(p.ser)) return pick_after(r, p, at);
  return r;
}
// The usual such block, one step that runs code (a recursion's `[(f n - 1)
// + f n - 2]`), as held_block_at takes it; any other, with nothing done,
// to pick_held_apart.
[[gnu::noinline]] static Cell* pick_held(const CodeOp* h, const Cell* b, Pos& p, uint64_t at) {
  const SerH blk = VAL_SERIES(b);
  if (h->kind == HELD_VALUE || SER(blk)->stamp != h->slot) return pick_held_apart(h, b, p, at);
  count_block_entry(blk);
  const CodeOp* op = h + h->n;
  const uint32_t stamp = h->slot;
  Cell* r = enter_block(blk, h->at, at, [&](Pos& q) {
    Cell* t = checked_step_runners[op->code](op, q, stamp);
    if (t) step_done(t, q);
    else t = UNSET_CELL;
    return t;
  });
  if (ev.trace || p.idx < SER_TAIL(p.ser)) return pick_after(r, p, at);
  return r;
}
// A counted pick's chosen block of one plain step the walker takes.
[[gnu::noinline]] static Cell* pick_walked(SerH blk, uint32_t index, Pos& p, uint64_t at) {
  return pick_after(walk_block(blk, index), p, at);
}
// Any other pick, from its checks; one whose checks passed, from its counts.
[[gnu::noinline]] static Cell* pick_other(const CodeOp* op, Pos& p) { return pick_at<false>(op, p); }
[[gnu::noinline]] static Cell* pick_due(const CodeOp* op, Pos& p, uint32_t truth) {
  return pick_chosen(op, p, truth, op->kind, op->n, op->kind == SC_EITHER ? 2u : 1u);
}
// A function body's first step that is a STEP_PICK (the usual recursion's
// `either n < 2 [n] [...]`), as pick_step takes it, written so that it
// makes no call but those it ends with: the usual chosen block of one
// plain value (the base case) then runs with no registers saved.  A
// condition other than one comparison of integers, or a check that does
// not pass at once, goes to pick_at with nothing done; periodic checks
// due or no block chosen, to pick_chosen once checked; a chosen block of
// any other kind, to pick_held once counted.
Cell* pick_body_step(const CodeOp* op, Pos& p, uint32_t) {
  if (tracing() || (gc.pending && !gc_blocker)) return nullptr;
  const Cell* fn = CTX_VALUE(op->ctx, op->slot);
  const CodeOp* cop = op + AT_CONDITION;
  const uint32_t n = op->n;
  if (!same_callee(fn, op + AT_HELD) || cop->code != OP_OPERAND || n != 1) return pick_other(op, p);
  const ShortcutCheck& sc = shortcut_checks[fn->w3];
  if (sc.ctx != VAL_FUNC_ARGS(fn) || !sc.blocks_ok || sc.epoch != type_note_epoch || sc.spec != VAL_FUNC_SPEC(fn))
    return pick_other(op, p);
  // chain_truth's one comparison.
  int32_t x, y;
  if (!int_operand(cop, &x)) return pick_other(op, p);
  const Cell* opv = CTX_VALUE(cop[1].ctx, cop[1].slot);
  if (opv->type != T_OP || !int_operand(cop + 2, &y)) return pick_other(op, p);
  const int action = (int)opv->w3;
  const int truth = action == A_LESSERQ ? x < y : action == A_EQUALQ ? x == y : integer_compare(action, x, y);
  if (truth < 0) return pick_other(op, p);
  const int k = chosen_block_of[op->kind][truth];
  if (k < 0 || ev.stack_countdown <= 1) return pick_due(op, p, truth);
  // pick_chosen's counts, the periodic checks not due.  The kind read
  // again here, past a store, rather than kept: one register fewer, and
  // none to save.
  const uint64_t at = pos_bits(p);
  memcpy(&ev.pos, &at, sizeof at);
  const uint32_t blocks = op->kind == SC_EITHER ? 2u : 1u;
  ev.stack_countdown--;
  ev.evals += 2 + n + blocks;
  ev.calls += 1 + n;
  const uint32_t end = op->at + 2 + 2 * n + blocks;
  const Cell* b = BLK_AT(p.ser, end - blocks) + k;
  p.idx = end;
  const CodeOp* h = op + AT_HELD_BLOCKS + k;
  const SerH blk = VAL_SERIES(b);
  const CodeOp* vop = h + h->n;
  // A plain step of one operand taken here as held_block_at takes it.
  if (h->kind != HELD_VALUE || SER(blk)->stamp != h->slot || vop->n || vop->kind) return pick_held(h, b, p, at);
  count_block_entry(blk);
  const Cell* v = operand_value(vop + 1, BLK_HEAD(blk));
  if (!v) return pick_walked(blk, h->at, p, at);
  // value_step's result and count for an operand alone.  Trace is still
  // off: nothing has run since it was read.
  Cell* out = RESULT_CELL;
  copy_cell_words(out, v);
  ev.evals++;
  if (p.idx < SER_TAIL(p.ser)) return pick_after(out, p, at);
  return out;
}
[[gnu::noinline]] static Cell* pick_run(const CodeOp* op, Pos& p, uint32_t) { return pick_at<true>(op, p); }

// The arguments of the call fn after the i its ops gave (the walker's
// way), when its keys ask for more before the refinements; answers a
// break, return or throw met.
[[gnu::noinline]] static Cell* gather_rest(const Cell* fn, Cell* frame, Pos& p, const Cell* fword, const Pos& start,
                                           uint32_t i) {
  CtxH args = VAL_FUNC_ARGS(fn);
  if (i >= CTX_LEN(args) || BLK_HEAD(CTX_KEYS(args))[i].type == T_REFINEMENT) return nullptr;
  return gather_args(fn, frame, p, fword, nullptr, start, i);
}

// head or tail called by the CALL_NATIVE at op: the index moved at once
// (call_index_move).
[[gnu::always_inline]] static inline Cell* index_move_call(const CodeOp* op, Pos& p, const Cell* fn,
                                                           const Pos& start) {
  const CodeOp* a = op + AT_ARGUMENTS;
  Cell arg;
  if (op->n != 1) {
    const Cell fword = call_word(op, start);
    return call_index_move(fn, p, &fword, start);
  }
  bool moves;   // a type noted here moves by index (see index_move_step)
  if (chain_arg(a, p, &arg, true)) {
    moves = noted(arg_notes(op), arg.type);
    if (!moves) check_arg_noting(op, fn, 0, &arg, nullptr, start);
  } else {
    const Cell fword = call_word(op, start);
    // A call's answer (a pick's, the usual one) is in the result cell:
    // taken there and moved where it stands, not copied out and back.
    Cell* res = RESULT_CELL;
    if (Cell* thrown = take_call_arg<true>(a, p, res, op, fn, 0, &fword, start, SER(p.ser)->stamp, &moves))
      return set_result(thrown);
    if (moves || moves_by_index(res->type)) {
      res->w2 = fn->w3 == A_HEAD ? 0 : VAL_TAIL(res);
      return res;
    }
    arg = *res;
  }
  return index_move_answer(fn, arg, moves, p);
}

// A plain argument of a call (one that runs no code: a chain, or head or
// tail of one) taken into out; false, with nothing done, for any other.
// The caller saw trace off and no collection due, with no code run since.
[[gnu::always_inline]] static inline bool plain_arg(const CodeOp*& a, Pos& p, Cell* out) {
  if (chain_arg(a, p, out, true)) {
    a += 1 + 2 * a->n;
    return true;
  }
  if (a->code == OP_CALL_NATIVE && (a[AT_ARGS].kind & ARGS_MOVE_CHAIN) && index_move_step(a, p, out)) {
    a += a[AT_ARGS].n;
    return true;
  }
  return false;
}

// The arguments of the call at op from i on (a at its ops) once one is not
// plain: each taken from its ops while it starts where it was compiled to
// start, the rest gathered the walker's way.  Answers a break, return or
// throw met (in the result cell), else null.  The frame is the top one of
// the data stack (frame_call's, with nothing pushed since): six arguments,
// as a seventh on the stack gave native_call a frame pointer.
[[gnu::noinline]] static Cell* frame_args_rest(const CodeOp* op, Pos& p, const Cell* fn, const Pos& start,
                                               uint32_t i, const CodeOp* a) {
  const uint32_t compiled = op->n;
  Cell* frame = (Cell*)data_stack_node->data + data_stack_node->tail - held_key_count(op);
  // An argument may change the block: its ops are read only while it
  // keeps the stamp it was compiled under.
  const uint32_t stamp = SER(p.ser)->stamp;
  CodeOp* notes = arg_notes(op);
  // p is where the next argument's ops start but after an argument
  // that runs code (a call may take more or fewer cells than compiled).
  while (i < compiled) {
    // Argument i is not plain, or trace or the collector are due.
    fill_none(frame + i, compiled - i);
    const Cell fword = call_word(op, start);
    const uint32_t size = expr_size(a);
    bool noted_now;
    if (Cell* thrown = take_call_arg(a, p, frame + i, op, fn, i, &fword, start, stamp, &noted_now))
      return set_result(thrown);
    if (SER(p.ser)->stamp != stamp) {
      if (Cell* thrown = gather_rest(fn, frame, p, &fword, start, i + 1)) return set_result(thrown);
      return nullptr;
    }
    a += size;
    if (++i < compiled && p.idx != a->at) break;
    // The plain ones after it, trace and the collector read again.
    for (; i < compiled && !(tracing() || (gc.pending && !gc_blocker)) && plain_arg(a, p, frame + i); i++)
      if (!noted(notes + i, frame[i].type) && !untyped_passes(notes + i, frame[i].type))
        check_arg_noting(op, fn, i, frame + i, nullptr, start);
  }
  if (i < compiled || !(op[AT_ARGS].kind & ARGS_CLOSED)) {
    fill_none(frame + i, compiled - i);
    const Cell fword = call_word(op, start);
    if (Cell* thrown = gather_rest(fn, frame, p, &fword, start, i)) return set_result(thrown);
  }
  return nullptr;
}

// Any other native or action called by the CALL_NATIVE at op: its frame
// filled from the ops, the plain arguments here, from the first other one
// on by frame_args_rest.
[[gnu::always_inline]] static inline Cell* frame_call(const CodeOp* op, Pos& p, const Cell* fn, const Pos& start) {
  const uint32_t compiled = op->n;
  DataMark mark;
  // The arguments' cells are filled as they are taken, the rest with none;
  // none is put in those not yet taken before anything can collect (no
  // plain argument collects).
  const uint32_t nkeys = held_key_count(op);
  Cell* frame = push_frame(nkeys, false);
  fill_none(frame + compiled, nkeys - compiled);
  const CodeOp* notes = arg_notes(op);
  const CodeOp* a = op + AT_ARGUMENTS;
  const auto take = [&](uint32_t i) __attribute__((always_inline)) {
    if (!plain_arg(a, p, frame + i)) return false;
    if (!noted(notes + i, frame[i].type) && !untyped_passes(notes + i, frame[i].type))
      check_arg_noting(op, fn, i, frame + i, nullptr, start);
    return true;
  };
  // The first apart: the loop's counters then stay in registers.
  uint32_t i = 0;
  if (compiled && take(0) && ++i < compiled && take(1))
    for (i = 2; i < compiled && take(i); i++) {}
  // The usual action call, all known at compile time but the datatype.
  if (i == compiled && (op[AT_ARGS].kind & ARGS_ACTION)) return run_action((int)fn->w3, frame);
  if (i < compiled || !(op[AT_ARGS].kind & ARGS_CLOSED))
    if (Cell* thrown = frame_args_rest(op, p, fn, start, i, a)) return thrown;
  if (op->kind) set_logic(frame + op->kind - 1, true);
  return run_native_or_action(fn, frame, &p);
}

// Whether the word or path of the CALL_NATIVE at op (fv: what its word
// holds) still calls the callee held there.
[[gnu::always_inline]] static inline bool native_held(const CodeOp* op, const Cell* fv) {
  const CodeOp* ax = op + AT_ARGS;
  return same_callee(fv, op + AT_HELD) && (!(ax->kind & ARGS_PATH) || SER(ax->ctx)->stamp == ax->slot);
}

// A CALL_NATIVE, as do_next_value takes a word or path calling a native
// or action: the same counts, argument checks, result, `near` and (infix)
// ops after it.  Each argument is taken from its ops while it starts where
// it was compiled to start, and the walker gathers the rest.  Null, with
// nothing done, when the word no longer holds the callee as it was, the
// path has changed, calls are traced or a collection is due.
Cell* native_call(const CodeOp* op, Pos& p, uint32_t) {
  if (tracing() || (gc.pending && !gc_blocker)) return nullptr;
  return native_run(op, p);
}
[[gnu::noinline]] static Cell* native_run(const CodeOp* op, Pos& p, uint32_t) {
  const Cell* fv = CTX_VALUE(op->ctx, op->slot);
  const CodeOp* ax = op + AT_ARGS;
  if (!same_callee(fv, op + AT_HELD) || ((ax->kind & ARGS_PATH) && SER(ax->ctx)->stamp != ax->slot)) return nullptr;
  // The step.
  ev.evals++;
  const Pos start = p;
  ev.pos = p;
  p.idx++;
  count_down_checks();
  ev.calls++;
  const Cell fn = *fv;
  Cell* r = ax->kind & ARGS_INDEX_MOVE ? index_move_call(op, p, &fn, start) : frame_call(op, p, &fn, start);
  if (ev.trace) r = trace_result(r);
  return take_infix_ops(r, p, start);
}

// A CALL_NATIVE of a type test (ARGS_TYPE_TEST), the usual condition of a
// pick (`either series? :value`), as native_call takes it: its answer
// reads the argument's datatype alone and nothing runs or collects, so a
// plain argument is taken into a cell of its own, with no frame; any other
// the frame's way.  Apart from native_call, whose other calls then keep
// their registers and tests.
[[gnu::noinline]] static Cell* type_test_step(const CodeOp* op, Pos& p) {
  if (tracing() || (gc.pending && !gc_blocker)) return nullptr;
  const Cell* fv = CTX_VALUE(op->ctx, op->slot);
  if (!same_callee(fv, op + AT_HELD)) return nullptr;
  const Pos start = enter_step(p);
  ev.calls++;
  const Cell fn = *fv;
  const CodeOp* a = op + AT_ARGUMENTS;
  Cell arg;
  Cell* r;
  if (plain_arg(a, p, &arg)) {
    const CodeOp* note = arg_notes(op);
    if (!noted(note, arg.type) && !untyped_passes(note, arg.type))
      check_arg_noting(op, &fn, 0, &arg, nullptr, start);
    r = set_result(answer_type_test(&fn, &arg));
  } else {
    r = frame_call(op, p, &fn, start);
  }
  if (ev.trace) r = trace_result(r);
  return take_infix_ops(r, p, start);
}

// A STEP_SET, as do_next_value takes a set-word step (set_word_step): the
// value's expression from its ops, or the walker's way when they do not
// fit it now.  Null, with nothing done, when tracing or a collection is
// due.
Cell* set_step(const CodeOp* op, Pos& p, uint32_t stamp) {
  if (ev.trace || (gc.pending && !gc_blocker)) return nullptr;
  // The word's binding is the op's (read now: the expression may free the
  // form).
  const CtxH ctx = op->ctx;
  const uint32_t slot = op->slot;
  if (CTX_KEY(ctx, slot)->lflags & LF_PROTECTED) return nullptr;
  ev.evals++;
  const Pos start = p;
  ev.pos = p;
  p.idx++;
  count_down_checks();
  const Cell w = *BLK_AT(p.ser, start.idx);
  Cell* r = op[1].code == OP_STEP_TERMS ? terms_step(op + 1, p, stamp) : call_expr(op + 1, p);
  if (!r) r = eval_next(p);
  ev.pos = start;
  if (r->type == T_UNSET || r->type == T_END) raise_error_arg(ERR_NEED_VALUE, &w);
  if (is_throw_value(r)) return r;
  // As set_word_value sets it; one protected meanwhile raises there.
  if (CTX_KEY(ctx, slot)->lflags & LF_PROTECTED) {
    set_word_value(&w, r);
  } else {
    Cell* v = CTX_VALUE(ctx, slot);
    *v = *r;
    v->flags &= (uint8_t)~CF_UNCHANGED;
  }
  return take_infix_ops(r, p, start);
}

// An op's answer on the left value in frame and right, as do_infix_op
// gives it once the right side is evaluated.
[[gnu::noinline]] static Cell* infix_answer(Cell* frame, int action, const Cell* right) {
  if (scalar_infix(RESULT_CELL, action, &frame[0], right)) return RESULT_CELL;
  frame[1] = *right;
  return set_result(type_action_table[frame[0].type](frame, action));
}

// A STEP_TERMS' first term (its cell c, its op term), a paren that is one
// call of a function with chain arguments, compiled with the step (see
// TERM; a paren after an op is left to its own form, where the test for
// these cost the usual paren an instruction): the paren's entry as
// chosen_block_at makes it and the call's step as chains_call takes it,
// without the paren's form.  Null, with nothing done, when the
// paren or the callee is not as compiled.  The caller saw trace off and
// no collection due, with no code run since; at: the term's position, put
// back after the paren.
[[gnu::always_inline]] static inline Cell* paren_call_term(const Cell* c, const CodeOp* term, uint64_t at) {
  const CodeOp* call = term + term->n;
  const SerH blk = VAL_SERIES(c);
  if (SER(blk)->stamp != term->slot) return nullptr;
  const Cell* fv = CTX_VALUE(call->ctx, call->slot);
  if (!same_callee(fv, call + AT_HELD) || spec_stamp_of(fv) != call[AT_ARGS].slot) return nullptr;
  count_block_entry(blk);
  // The ops after the call and the walker's steps after them read only when
  // cells follow the call (the usual paren has none).
  return enter_block<true>(blk, VAL_INDEX(c), at, [&](Pos& p) {
    return function_step(
        fv, p, [&](const Cell* fn, const Cell* word, const Pos& start) { return call_function_noted(fn, p, word, start, call); },
        [&](Cell* t, Pos& after, const Pos& start) {
          if (after.idx >= SER_TAIL(blk)) {
            step_done(t, after);
            return t;
          }
          t = take_infix_ops(t, after, start);
          if (step_done(t, after) && after.idx < SER_TAIL(blk)) t = walk_rest(after, t);
          return t;
        });
  });
}

// The term at p (c; fnv: its word's function, null for a paren; term: its
// op) as do_next_value(p, true) takes it.  A TERM_CHAINS' call of the
// function it holds, its spec as compiled, takes its arguments as a
// CALL_CHAINS does.
[[gnu::always_inline]] static inline Cell* infix_term(const Cell* c, const Cell* fnv, Pos& p, const CodeOp* term) {
  ev.evals++;
  Cell v = *c;
  const Pos start = p;
  ev.pos = p;
  p.idx++;
  count_down_checks();
  // terms_step saw trace off before the op and nothing ran since: a paren
  // is entered as untraced, the position it puts back the term's own.
  const uint64_t at = pos_bits(start);
  if (!fnv) return chosen_block_at(VAL_SERIES(&v), VAL_INDEX(&v), true, at);
  Cell fn = *fnv;
  ev.calls++;
  Cell* right = term->kind == TERM_CHAINS && same_callee(&fn, term + AT_HELD) && spec_stamp_of(&fn) == term[AT_ARGS].slot
                    ? call_function_noted(&fn, p, &v, start, term)
                    : call_function_at(&fn, p, &v, start);
  if (ev.trace) right = trace_result(right);
  return right;
}

// The CALL_NATIVE term at op as do_next_value(p, true) takes its word or
// path, its callee held and its checks made (trace off, no collection
// due): native_call, whose ops after the call are none (the compiler
// takes a native term only when it has arguments, each evaluated, the
// last taking any op after it); the walker's step should it not answer.
// Tested: the caller has just made native_call's own tests, with nothing
// run or allocated since (no frame pushed), so they are passed over.
template <bool Tested>
[[gnu::always_inline]] static inline Cell* native_term_value(const CodeOp* op, Pos& p) {
  if (Cell* r = Tested ? native_run(op, p) : native_call(op, p)) return r;
  return do_next_value(p, true);
}

// The right side of an op (left, op, p at the term) that is a call or a
// paren, as do_infix_op and do_next_value take it; the ordinary
// do_infix_op when a collection is due or the call's word holds no
// function now.  left is the caller's own copy, which the term's code
// cannot reach.  An integer there (the usual case) holds nothing for the
// collector, so it goes into a frame only when the op's action needs one.
// Native: the term is a CALL_NATIVE's (the ordinary do_infix_op when its
// word or path no longer calls the callee held).
template <bool Native = false>
[[gnu::always_inline]] static inline Cell* call_infix_term(const Cell* op, const Cell* left, Pos& p, const CodeOp* term) {
  const uint8_t kind = term->kind;
  const Cell* c = BLK_AT(p.ser, p.idx);
  const Cell* fnv = nullptr;
  if (gc.pending && !gc_blocker) return do_infix_op(op, left, p);
  if (Native) {
    if (!native_held(term, CTX_VALUE(term->ctx, term->slot))) return do_infix_op(op, left, p);
  } else if (kind >= TERM_CALL) {
    fnv = CTX_VALUE(VAL_WORD_CTX(c), VAL_WORD_INDEX(c));
    if (fnv->type != T_FUNCTION) return do_infix_op(op, left, p);
  }
  ev.calls++;
  const int action = (int)op->w3;
  // As one word: a Pos copy was taken apart into its halves and put back
  // together after the term.
  uint64_t op_pos;
  memcpy(&op_pos, &ev.pos, sizeof op_pos);
  if (left->type == T_INTEGER) {
    Cell* right = Native ? native_term_value<true>(term, p) : infix_term(c, fnv, p, term);
    memcpy(&ev.pos, &op_pos, sizeof op_pos);
    // An integer first (the usual right side): it is none of the others.
    // A sum first (a recursion's results added), before the switch.
    if (right->type == T_INTEGER) {
      int32_t sum;
      if (action == A_ADD) {
        if (!__builtin_add_overflow(VAL_INT(left), VAL_INT(right), &sum)) {
          set_integer(RESULT_CELL, sum);
          return RESULT_CELL;
        }
      } else if (integer_infix(RESULT_CELL, action, VAL_INT(left), VAL_INT(right))) {
        return RESULT_CELL;
      }
    }
    if (right->type == T_UNSET || right->type == T_END) raise_error(ERR_NO_OP_ARG);
    if (right->type == T_ERROR) return set_result(right);
    const uint32_t n = CTX_LEN(VAL_FUNC_ARGS(op));
    DataMark mark;
    Cell* frame = push_frame(n < 2 ? 2 : n, n > 2);
    frame[0] = *left;
    return infix_answer(frame, action, right);
  }
  const uint32_t n = CTX_LEN(VAL_FUNC_ARGS(op));
  DataMark mark;
  Cell* frame = push_frame(n < 2 ? 2 : n, n > 2);
  frame[0] = *left;
  set_none(&frame[1]);
  Cell* right = Native ? native_term_value<false>(term, p) : infix_term(c, fnv, p, term);
  memcpy(&ev.pos, &op_pos, sizeof op_pos);
  if (right->type == T_UNSET || right->type == T_END) raise_error(ERR_NO_OP_ARG);
  if (right->type == T_ERROR) return set_result(right);
  return infix_answer(frame, action, right);
}

// An op whose right side is a literal integer and left an integer (`//
// 1000003` after a paren), untraced, answered into the result cell as
// do_infix_op answers it (its count, the term's, the term taken); false,
// with nothing done, for any other or an answer integer! does not give.
// Out of line: written into terms_run it cost the counting loops' passes
// an instruction each (their registers were laid out anew).
[[gnu::noinline]] static bool literal_infix(const Cell* op, const Cell* left, Pos& p) {
  const Cell* y = BLK_AT(p.ser, p.idx);
  if (left->type != T_INTEGER || y->type != T_INTEGER ||
      !integer_infix<true>(RESULT_CELL, (int)op->w3, VAL_INT(left), VAL_INT(y)))
    return false;
  ev.calls++;
  ev.evals++;
  p.idx++;
  return true;
}

// A STEP_TERMS, as do_next_value takes the expression: the same counts,
// results, errors and `near`.  Null, with nothing done, when calls are
// traced, a collection is due, or the walker would take the expression
// without a step now (its one call no longer a function, and no paren; a
// native's call no longer the one held; a first word no longer holding
// data).  Other: a STEP_TERMS with a flag other than TERMS_PAREN, whose
// runner (terms_other) reads those; the one of a literal or paren first
// and a function's call or paren after is read here with no more tests.
static Cell* terms_other(const CodeOp* op, Pos& p, uint32_t stamp);
template <bool Other>
[[gnu::always_inline]] static inline Cell* terms_run(const CodeOp* op, Pos& p, uint32_t stamp) {
  const uint32_t pairs = op->n;
  const CodeOp* t = op + 1;
  const CodeOp* lastterm = op + 1 + 2 * pairs;
  const uint8_t flags = op->kind;
  if (Other) {
    if ((flags & TERMS_NATIVE) ? !native_held(lastterm, CTX_VALUE(lastterm->ctx, lastterm->slot))
                               : !(flags & TERMS_PAREN) && lastterm->kind >= TERM_CALL &&
                                     CTX_VALUE(lastterm->ctx, lastterm->slot)->type != T_FUNCTION)
      return nullptr;
  } else if (flags != TERMS_PAREN) {
    if (flags) return terms_other(op, p, stamp);
    if (lastterm->kind >= TERM_CALL && CTX_VALUE(lastterm->ctx, lastterm->slot)->type != T_FUNCTION) return nullptr;
  }
  SerH blk = p.ser;
  // do_next_value(p, false) for the first term, a literal integer, a word
  // holding data or a paren.
  const Cell* c = BLK_AT(blk, p.idx);
  const Cell* first = c;
  if (Other && t->kind == TERM_VALUE && !(first = plain_value(c))) return nullptr;
  ev.evals++;
  const Pos start = p;
  ev.pos = p;
  p.idx++;
  count_down_checks();
  Cell* r;
  if (t->kind == TERM_INTEGER || (Other && t->kind == TERM_VALUE)) {
    *RESULT_CELL = *first;
    r = RESULT_CELL;
  } else {
    // Steps are run untraced (every runner of them sees trace off first)
    // and nothing ran since: the paren is entered as untraced, the
    // position it puts back the step's own.  The paren's cell is read in
    // the block: both read it before any code runs.
    const uint64_t at = pos_bits(start);
    r = t->n ? paren_call_term(c, t, at) : nullptr;
    if (!r) r = chosen_block_at(VAL_SERIES(c), VAL_INDEX(c), true, at);
  }
  // The ops, as take_infix_ops takes them, while the block is as compiled.
  for (uint32_t i = 0; i < pairs; i++) {
    if (is_throw_value(r)) return r;   // from a paren: the ops are not taken
    if (SER(blk)->stamp != stamp) break;
    const CodeOp* o = op + 2 + 2 * i;
    if (p.idx != o->at || tracing()) break;
    const Cell* opv = CTX_VALUE(o->ctx, o->slot);
    if (opv->type != T_OP) break;
    const uint8_t kind = o[1].kind;
    Cell opc = *opv;
    Cell left = *r;
    ev.pos = start;
    p.idx++;
    if (Other && (flags & TERMS_NATIVE) && i + 1 == pairs) r = call_infix_term<true>(&opc, &left, p, o + 1);
    else if (kind != TERM_VALUE) r = call_infix_term(&opc, &left, p, o + 1);
    else r = literal_infix(&opc, &left, p) ? RESULT_CELL : do_infix_op(&opc, &left, p);
    if (r->type == T_ERROR) return r;
  }
  return take_infix_ops(r, p, start);
}

[[gnu::noinline]] static Cell* terms_other(const CodeOp* op, Pos& p, uint32_t stamp) {
  return terms_run<true>(op, p, stamp);
}

Cell* terms_step(const CodeOp* op, Pos& p, uint32_t stamp) {
  if (ev.trace_functions || (gc.pending && !gc_blocker)) return nullptr;
  return terms_run<false>(op, p, stamp);
}
// terms_step past its tests, for checked_step_runners.
[[gnu::noinline]] static Cell* terms_run_checked(const CodeOp* op, Pos& p, uint32_t stamp) {
  return terms_run<false>(op, p, stamp);
}

static Cell* no_step(const CodeOp*, Pos&, uint32_t) { return nullptr; }

static constexpr StepRunner step_runner_of(uint8_t code) {
  switch (code) {
    case OP_STEP_PICK: return pick_step;
    case OP_CALL_NATIVE: return native_call;
    case OP_STEP_SET: return set_step;
    case OP_STEP_TERMS: return terms_step;
    case OP_STEP_CALL: return call_step;
    case OP_CALL_FUNCTION: return function_call;
    case OP_CALL_CHAINS: return chains_call;
    default: return no_step;
  }
}
const StepRunner step_runners[OP_COUNT] = {
#define EVAL_OP(name) step_runner_of(OP_##name),
#include "kernel/eval_ops.def"
#undef EVAL_OP
};
const StepRunner body_step_runners[OP_COUNT] = {
#define EVAL_OP(name) OP_##name == OP_STEP_PICK ? pick_body_step : step_runner_of(OP_##name),
#include "kernel/eval_ops.def"
#undef EVAL_OP
};
static constexpr StepRunner checked_runner_of(uint8_t code) {
  return code == OP_CALL_NATIVE ? native_run
         : code == OP_STEP_PICK ? pick_run
         : code == OP_STEP_TERMS ? terms_run_checked
                                 : step_runner_of(code);
}
const StepRunner checked_step_runners[OP_COUNT] = {
#define EVAL_OP(name) checked_runner_of(OP_##name),
#include "kernel/eval_ops.def"
#undef EVAL_OP
};

Cell* run_code(const CodeForm* f, Pos& p, Cell* r, uint32_t from) { return run_ops(f, p, r, from); }

// One pass of a loop's body that has its form for its index under its
// stamp (other than one whole step, see loop_pass_form): do_loop_pass's
// entry without its general tests, the ops run here with no call level of
// their own, a first step that runs code as a chosen block's, the walker
// for any steps left; ev.pos put back as saved.  Answers false, having run
// nothing, when the body no longer has that form: do_loop_pass runs it.
// Inlined into each caller, which runs its passes in one call (a call a
// pass cost two dozen instructions).
[[gnu::always_inline]] static inline bool code_pass(SerH blk, uint32_t index, uint64_t saved) {
  const CodeForm* f = code_form_of(blk);
  if (!f || ev.trace || f->stamp != SER(blk)->stamp || f->index != index) return false;
  count_block_entry(blk);
  count_down_checks();
  Pos p{blk, index};
  Cell* r = f->step_first ? step_first_run(f, p) : run_ops(f, p, UNSET_CELL, 0);
  if (p.idx < SER_TAIL(blk)) r = walk_rest(p, r);
  memcpy(&ev.pos, &saved, sizeof saved);
  // Every step answers in the result cell; only an empty block does not.
  if (r != RESULT_CELL) *RESULT_CELL = *r;
  return true;
}

Cell* loop_pass_code(SerH blk, uint32_t index) {
  uint64_t saved;   // ev.pos as one word
  memcpy(&saved, &ev.pos, sizeof saved);
  return code_pass(blk, index, saved) ? RESULT_CELL : do_loop_pass(blk, index);
}

// Up to *left passes of a loop's body (*left less those run on return),
// each as code_pass runs one: until a pass answers a throw or the body no
// longer has its form, whose pass do_loop_pass runs.
Cell* loop_passes_code(SerH blk, uint32_t index, int32_t* left) {
  uint64_t saved;
  memcpy(&saved, &ev.pos, sizeof saved);
  do {
    bool ran = code_pass(blk, index, saved);
    --*left;
    if (!ran) return do_loop_pass(blk, index);
  } while (*left > 0 && !is_throw_value(RESULT_CELL));
  return RESULT_CELL;
}

// repeat's passes while its body compiled to code (the counter the integer
// in slot of ctx, run up to max and checked by the caller before the
// first): each pass as code_pass runs one, then the counter, read again
// (the body may set it), stepped here while it stays an integer below
// max.  Answers the last pass's result with the counter as that pass left
// it (not yet stepped), as count_passes_form does: on a throw, on the
// counter's end, or after do_loop_pass ran a pass whose form no longer
// holds.
Cell* count_passes_code(SerH blk, uint32_t index, CtxH ctx, uint32_t slot, int32_t max) {
  uint64_t saved;
  memcpy(&saved, &ev.pos, sizeof saved);
  while (true) {
    if (!code_pass(blk, index, saved)) return do_loop_pass(blk, index);
    if (is_throw_value(RESULT_CELL)) return RESULT_CELL;
    Cell* v = CTX_VALUE(ctx, slot);
    if (v->type != T_INTEGER || VAL_INT(v) >= max) return RESULT_CELL;
    set_integer(v, VAL_INT(v) + 1);
  }
}

// The form of a counting loop's body as count_passes_form takes it: one
// whole step, untraced, for the block as it is, its set word unprotected.
static bool counting_form_fits(const CodeForm* f, SerH blk, uint32_t index) {
  return f && !ev.trace && f->whole && f->stamp == SER(blk)->stamp && f->index == index && !sets_protected_word(f->op);
}

// Passes of a counting loop (the counter the integer in slot of ctx, run
// up to max) while its body compiled to one plain step as a whole: each
// pass as loop_pass_form takes it, then the counter stepped here while it
// stays an integer below max.  Between the periodic checks nothing but
// the step runs, which moves no series, changes no form and protects no
// word, so the form's test, the block's data and the counter's cell are
// read once; after the checks they are read again.  Answers the last
// pass's result with the counter as it left it (not yet stepped): the
// caller's own test ends the loop there, or takes the pass as any other.
Cell* count_passes_form(SerH blk, uint32_t index, CtxH ctx, uint32_t slot, int32_t max) {
  const CodeForm* f = code_form_of(blk);
  if (!counting_form_fits(f, blk, index)) return loop_pass_form(blk, index);
  const Cell* data = BLK_HEAD(blk);
  Cell* v = CTX_VALUE(ctx, slot);
  while (true) {
    count_block_entry(blk);
    if (count_down(ev.stack_countdown)) {
      periodic_checks();
      f = code_form_of(blk);
      if (!counting_form_fits(f, blk, index)) return walk_block(blk, index);
      data = BLK_HEAD(blk);
      v = CTX_VALUE(ctx, slot);
    }
    if (!value_step(f->op, data, RESULT_CELL, false)) return walk_block(blk, index);
    // A whole step's result is never a break or an error.
    if (v->type != T_INTEGER || VAL_INT(v) >= max) return RESULT_CELL;
    set_integer(v, VAL_INT(v) + 1);
  }
}

#endif
