// The usual recursion of compiled code, a function calling itself with one
// argument that is a chain of one op (`fib n - 1`), on a path of its own:
// its own file, since its code written among the compiled steps' runners
// changed how the compiler laid out a loop's passes there.
#include "kernel/eval_protocol.h"
#include "kernel/eval_calls.h"

#if TOVRA_RESOLVED_FORM

// A function's body (kept by the function's cell on the call-frame stack)
// as a call runs it, as a walker's call does, from its form.
[[gnu::always_inline]] static inline Cell* body_run(SerH blk) {
  count_block_entry(blk);
  const CodeForm* f = ev.trace ? nullptr : code_form(blk, 0);
  return f && f->step_first ? body_steps(f, blk, 0) : body_from_form(f, blk);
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
