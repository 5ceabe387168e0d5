// The usual recursion of compiled code, a function calling itself with one
// argument that is a chain of one op (`fib n - 1`), on a path of its own:
// its own file, since its code written among the compiled steps' runners
// changed how the compiler laid out a loop's passes there.
#include "kernel/eval_protocol.h"
#include "kernel/eval_calls.h"

#if TOVRA_RESOLVED_FORM

// body_steps from index 0, its first step through body_step_runners (a
// pick there is pick_body_step's).  Here, not a flag of body_steps: the
// walker's calls, which share that, were laid out anew with one.
[[gnu::always_inline]] static inline Cell* body_first_steps(const CodeForm* f, SerH blk) {
  uint64_t saved;
  memcpy(&saved, &ev.pos, sizeof saved);
  Pos p{blk, 0};
  const CodeOp* op = f->op;
  const uint32_t stamp = f->stamp;
  const uint32_t more = f->count - f->first;
  Cell* r = body_step_runners[op->code](op, p, stamp);
  if (!r) {
    r = UNSET_CELL;
  } else if (step_done(r, p) && more && SER(p.ser)->stamp == stamp) {
    r = run_code(f, p, r, f->first);
  } else if (p.idx >= SER_TAIL(blk)) {
    // The usual body of one step, or one an error ended: its result is in
    // RESULT_CELL already (step_done), so no copy is tested for.
    memcpy(&ev.pos, &saved, sizeof saved);
    return r;
  }
  if (p.idx < SER_TAIL(blk)) r = walk_rest(p, r);
  memcpy(&ev.pos, &saved, sizeof saved);
  return r == RESULT_CELL ? r : set_result(r);
}

// A function's body (kept by the function's cell on the call-frame stack)
// as a call runs it, as a walker's call does, from its form.
[[gnu::always_inline]] static inline Cell* body_run(SerH blk) {
  count_block_entry(blk);
  const CodeForm* f = ev.trace ? nullptr : code_form(blk, 0);
  return f && f->step_first ? body_first_steps(f, blk) : body_from_form(f, blk);
}

// The call a TERM_CHAINS at op makes while its word holds the callee held
// there, its spec as compiled, when it is the usual recursion: the
// function's context busy, one argument that is a chain of one op.  Any
// other call is noted_call_any's, before anything is done.
Cell* call_function_noted(const Cell* fn, Pos& p, const Cell* word, const Pos& start, const CodeOp* op) {
  const CtxH ctx = VAL_FUNC_ARGS(fn);
  if (!(CTX(ctx)->flags & CTXF_BUSY) || CTX_LEN(ctx) != 1 || p.idx != op[AT_NOTES + 1].at)
    return noted_call_any(fn, p, word, start, op);
  uintptr_t sp = stack_position();
  if (sp - call_stack_window.floor > call_stack_window.span) call_stack_exceeded(sp);
  reserve_call_frames(2);
  Cell arg;
  if (!one_op_arg(op + AT_NOTES + 1, p, &arg)) return noted_call_any(fn, p, word, start, op);
  CallGuard<true> guard;
  const CodeOp* note = op + AT_NOTES;
  // An integer or a logic: a key without a type block takes either.
  if (note->n != NOTE_UNTYPED && !noted(note, arg.type)) check_arg_note(fn, 0, &arg, word, const_cast<CodeOp*>(note));
  install_recursive_values(fn, ctx, &arg, 1, 1);
  copy_cell_words(&ev.func_word, word);
  Cell* r = body_run(fn->w3);
  pop_function_frames(guard.depth, ctx, 1, true);
  guard.popped = true;
  return is_throw_value(r) ? resolve_function_exit(fn, start) : r;
}

#endif
