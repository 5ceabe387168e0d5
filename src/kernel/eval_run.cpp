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

#if TOVRA_RESOLVED_FORM

namespace {

// A block chosen by if, either or unless: one plain step as a whole is
// taken here, with no call level of its own.
[[gnu::always_inline]] inline Cell* run_chosen_block(SerH blk, uint32_t index) {
  const CodeForm* f = code_form_of(blk);
  if (f && f->whole && f->stamp == SER(blk)->stamp && f->index == index && !ev.trace) {
    count_block_entry(blk);
    if (run_whole_step(f, blk, RESULT_CELL)) return RESULT_CELL;
    return walk_block(blk, index);
  }
  return run_block_code(blk, index);
}

// A STEP_CALL, as word_call_step takes it; a function's call is made here.
// Null, with nothing done, when the word holds no function, native or
// action now, or calls are traced.
[[gnu::always_inline]] inline Cell* call_step(const CodeOp* op, Pos& p) {
  const Cell* fv = CTX_VALUE(op->ctx, op->slot);
  const uint8_t vt = fv->type;
  if (ev.trace_functions || (vt != T_FUNCTION && vt != T_NATIVE && vt != T_ACTION)) return nullptr;
  if (vt != T_FUNCTION || (gc.pending && !gc_blocker)) return word_call_step(p);
  ev.evals++;
  const Cell v = *BLK_AT(p.ser, p.idx);
  const Pos start = p;
  ev.pos = p;
  p.idx++;
  count_down_checks();
  const Cell fn = *fv;
  ev.calls++;
  Cell* r = call_function_at(&fn, p, &v, start);
  if (ev.trace) r = trace_result(r);
  return take_infix_ops(r, p, start);
}

inline uint32_t value_step_end(const CodeOp* op) { return op->at + op->kind + 1 + 2 * op->n; }

// The end of a step whose result is r, as the walker's loop takes it:
// false when the block ends there (a break or return; an error is thrown).
[[gnu::always_inline]] inline bool step_done(Cell*& r, Pos& p) {
  if (r != RESULT_CELL) *RESULT_CELL = *r;
  r = RESULT_CELL;
  if (r->type != T_ERROR) return true;
  if (VAL_ERR_CODE(r) > 2) throw_to_catch(r);
  p.idx = UINT32_MAX;
  return false;
}

// A STEP_PICK, as word_call_step and call_shortcut take it: the same
// counts, checks, chosen block, result and ops after it.  Null, with
// nothing done, when the word no longer holds that native, its checks are
// not made, the condition is not one the walker takes without a step or a
// type block no longer takes blocks.
[[gnu::noinline]] Cell* pick_step(const CodeOp* op, Pos& p) {
  if (ev.trace_functions || (gc.pending && !gc_blocker)) return nullptr;
  const Cell* fn = CTX_VALUE(op->ctx, op->slot);
  const uint8_t kind = op->kind;
  if (fn->type != T_NATIVE || native_shortcut(fn->w3) != kind) return nullptr;
  ShortcutCheck& sc = shortcut_checks[fn->w3];
  CtxH ctx = VAL_FUNC_ARGS(fn);
  if (sc.ctx != ctx) return nullptr;
  const uint32_t n = op->n, blocks = kind == SC_EITHER ? 2u : 1u;
  Cell cond;
  if (!chain_value(op + 1, n, BLK_HEAD(p.ser), &cond)) return nullptr;
  if (!shortcut_blocks_typed(sc, fn, BLK_HEAD(CTX_KEYS(ctx)), blocks)) return nullptr;
  const Pos start = p;
  ev.evals++;
  ev.pos = start;
  count_down_checks();
  ev.calls += 1 + n;
  ev.evals += 1 + n + blocks;
  const bool truth = is_true(&cond);
  const uint32_t end = op->at + 2 + 2 * n + blocks;
  const Cell* b = BLK_AT(p.ser, end - blocks);
  p.idx = end;
  const Cell* chosen;
  switch (kind) {
    case SC_EITHER: chosen = truth ? b : b + 1; break;
    case SC_IF: chosen = truth ? b : nullptr; break;
    default: chosen = truth ? nullptr : b; break;
  }
  Cell* r = chosen ? run_chosen_block(VAL_SERIES(chosen), VAL_INDEX(chosen)) : set_result(NONE_CELL);
  if (ev.trace) r = trace_result(r);
  return take_infix_ops(r, p, start);
}

// An op's answer on the left value in frame and right, as do_infix_op
// gives it once the right side is evaluated.
[[gnu::noinline]] Cell* infix_answer(Cell* frame, int action, const Cell* right) {
  if (scalar_infix(RESULT_CELL, action, &frame[0], right)) return RESULT_CELL;
  frame[1] = *right;
  return set_result(type_action_table[frame[0].type](frame, action));
}

// The right side of an op (left, op, p at the term) that is a call or a
// paren, as do_infix_op and do_next_value take it; the ordinary
// do_infix_op when a collection is due or the call's word holds no
// function now.
[[gnu::noinline]] Cell* call_infix_term(const Cell* op, const Cell* left, Pos& p, uint8_t kind) {
  const Cell* c = BLK_AT(p.ser, p.idx);
  const Cell* fnv = nullptr;
  if (gc.pending && !gc_blocker) return do_infix_op(op, left, p);
  if (kind == TERM_CALL) {
    fnv = CTX_VALUE(VAL_WORD_CTX(c), VAL_WORD_INDEX(c));
    if (fnv->type != T_FUNCTION) return do_infix_op(op, left, p);
  }
  ev.calls++;
  uint32_t n = CTX_LEN(VAL_FUNC_ARGS(op));
  int action = (int)op->w3;
  DataMark mark;
  Cell* frame = push_frame(n < 2 ? 2 : n, n > 2);
  frame[0] = *left;
  set_none(&frame[1]);
  Pos op_pos = ev.pos;
  // do_next_value(p, true) for the term.
  ev.evals++;
  Cell v = *c;
  const Pos start = p;
  ev.pos = p;
  p.idx++;
  count_down_checks();
  Cell* right;
  if (fnv) {
    Cell fn = *fnv;
    ev.calls++;
    right = call_function_at(&fn, p, &v, start);
    if (ev.trace) right = trace_result(right);
  } else {
    right = run_block_code(VAL_SERIES(&v), VAL_INDEX(&v));
  }
  ev.pos = op_pos;
  if (right->type == T_UNSET || right->type == T_END) raise_error(ERR_NO_OP_ARG);
  if (right->type == T_ERROR) return set_result(right);
  if (frame[0].type == T_INTEGER && right->type == T_INTEGER &&
      integer_infix(RESULT_CELL, action, VAL_INT(&frame[0]), VAL_INT(right)))
    return RESULT_CELL;
  return infix_answer(frame, action, right);
}

// A STEP_TERMS, as do_next_value takes the expression: the same counts,
// results, errors and `near`.  Null, with nothing done, when calls are
// traced, a collection is due, or the walker would take the expression
// without a step now (its one call no longer a function, and no paren).
[[gnu::noinline]] Cell* terms_step(const CodeOp* op, Pos& p, uint32_t stamp) {
  if (ev.trace_functions || (gc.pending && !gc_blocker)) return nullptr;
  const uint32_t pairs = op->n;
  const CodeOp* t = op + 1;
  const CodeOp* lastterm = op + 1 + 2 * pairs;
  if (lastterm->kind == TERM_CALL && CTX_VALUE(lastterm->ctx, lastterm->slot)->type != T_FUNCTION) {
    bool paren = false;
    for (uint32_t i = 0; i <= pairs; i++) paren = paren || t[2 * i].kind == TERM_PAREN;
    if (!paren) return nullptr;
  }
  SerH blk = p.ser;
  // do_next_value(p, false) for the first term, a literal integer or a paren.
  const Cell* c = BLK_AT(blk, p.idx);
  ev.evals++;
  const Pos start = p;
  ev.pos = p;
  p.idx++;
  count_down_checks();
  Cell* r;
  if (t->kind == TERM_INTEGER) {
    *RESULT_CELL = *c;
    r = RESULT_CELL;
  } else {
    Cell paren = *c;
    r = run_block_code(VAL_SERIES(&paren), VAL_INDEX(&paren));
  }
  // The ops, as take_infix_ops takes them, while the block is as compiled.
  for (uint32_t i = 0; i < pairs; i++) {
    if (is_throw_value(r)) return r;   // from a paren: the ops are not taken
    if (SER(blk)->stamp != stamp) break;
    const CodeOp* o = op + 2 + 2 * i;
    if (p.idx != o->at || ev.trace || ev.trace_functions) break;
    const Cell* opv = CTX_VALUE(o->ctx, o->slot);
    if (opv->type != T_OP) break;
    const uint8_t kind = o[1].kind;
    Cell opc = *opv;
    Cell left = *r;
    ev.pos = start;
    p.idx++;
    r = kind == TERM_VALUE ? do_infix_op(&opc, &left, p) : call_infix_term(&opc, &left, p, kind);
    if (r->type == T_ERROR) return r;
  }
  return take_infix_ops(r, p, start);
}

}  // namespace

Cell* run_code(const CodeForm* f, Pos& p, Cell* r) {
  const uint32_t stamp = f->stamp;
  const SerH blk = p.ser;
  const CodeOp* op = f->op;
  const CodeOp* end = op + f->count;
  while (op < end && op->at == p.idx && !ev.trace) {
    const CodeOp* next = op + 2 + 2 * op->n;
    Cell* t;
    switch (op->code) {
      case OP_STEP_VALUE:
        if (!value_step(op, BLK_HEAD(blk), RESULT_CELL)) return r;
        r = RESULT_CELL;
        p.idx = value_step_end(op);
        op = next;
        continue;   // nothing ran: the form is as it was
      case OP_STEP_PICK:
        t = pick_step(op, p);
        break;
      case OP_STEP_TERMS:
        t = terms_step(op, p, stamp);
        break;
      case OP_STEP_CALL:
        t = call_step(op, p);
        next = end;   // its arguments end where they end
        break;
      default:
        return r;
    }
    if (!t) return r;
    r = t;
    if (!step_done(r, p) || SER(blk)->stamp != stamp) return r;
    op = next;
  }
  return r;
}

#endif
