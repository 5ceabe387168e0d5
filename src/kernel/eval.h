// The evaluator: evaluation steps, blocks, function calls, the call and
// data stacks, natives.  Errors and catch points (error.h), datatype
// dispatch (dispatch.h) and fatal errors (fatal.h) have headers of their
// own, as have printing, mold, the scanner and the binary encodings.
#pragma once
#include "context.h"
#include "pos.h"

// ---- evaluator -------------------------------------------------------------
struct EvalState {
  Pos pos;              // current evaluation position (near)
  Cell func_word;       // word the running function was called through (where)
  bool trace;
  bool trace_functions;
  int trace_depth;
  uint32_t evals, calls, blocks;
  int stack_countdown, escape_countdown;
  Sym op_first, op_last;
  uint32_t uncaught_errors;   // errors printed because no catch point took them
};
extern EvalState ev;
// Steps between the periodic checks (machine stack, escape key), and
// checks between polls of the escape key: a poll every 1,024 steps.  Every
// call checks the stack itself, so the steps between cover only the
// nesting a step makes without a call, a few kilobytes of the margin.
constexpr int STEPS_PER_CHECK = 32;
constexpr int CHECKS_PER_POLL = 32;

Cell* do_next_value(Pos& pos, bool no_infix);
// do_next_value(pos, false), with plain values and ops on plain numbers
// taken without an evaluation step (same results and counts).
Cell* eval_next(Pos& pos);
Cell* do_block(SerH blk, uint32_t index);
// A loop's body (or condition), run pass after pass as do_block runs it.  A
// body that is one chain of integer ops as a whole (`x: x + i // 7`) is
// taken from its resolved form without entering the block, one with other
// compiled steps from its ops without the block's general entry.  The
// first passes enter it (and so make the form); loop_body_pass then says
// how the passes after them are run: loop_pass_form, loop_pass_code or
// do_loop_pass, or null while the block has only its first run noted.
// Kept in the loop's locals, so the test costs a register.
using LoopPass = Cell* (*)(SerH blk, uint32_t index);
struct LoopBody {
  SerH blk;
  uint32_t index;
  LoopPass pass = nullptr;   // not known before the first passes
};
LoopPass loop_body_pass(SerH blk, uint32_t index);
Cell* loop_pass_form(SerH blk, uint32_t index);
// A pass of a body with other steps compiled; loop_passes_code runs up to
// *left of them in one call, *left less those run, until one answers a
// throw (the last pass's result).
Cell* loop_pass_code(SerH blk, uint32_t index);
Cell* loop_passes_code(SerH blk, uint32_t index, int32_t* left);
// A counting loop's passes (repeat's), the counter the integer at slot of
// ctx, at most max and checked by the caller before the first: the body's
// passes from its form while it holds, stepping the counter between them;
// the last pass's result, its counter not stepped.
Cell* count_passes_form(SerH blk, uint32_t index, CtxH ctx, uint32_t slot, int32_t max);
// The same for a body with other steps compiled, each pass as
// loop_passes_code runs one.
Cell* count_passes_code(SerH blk, uint32_t index, CtxH ctx, uint32_t slot, int32_t max);
// do_block for a loop's body, which the loop keeps where the collector
// marks it (its argument, or its bound copy on the save stack).
Cell* do_loop_pass(SerH blk, uint32_t index);
inline Cell* run_loop_pass(LoopBody& b) {
  if (b.pass) return b.pass(b.blk, b.index);
  Cell* r = do_loop_pass(b.blk, b.index);
  b.pass = loop_body_pass(b.blk, b.index);
  return r;
}
Cell* do_global_block(SerH blk, uint32_t index);
Cell* apply_function(const Cell* func, Pos& pos, const Cell* func_word, const Cell* refinements);
Cell* call_function_list(const Cell* func, const Cell* args, int count);
Cell* invoke_function(const Cell* func, ...);   // arguments end with nullptr
Cell* do_string(const char* text);
void init_evaluator();
// The evaluator's own state without the heap (the stack limits, the
// action table): init_evaluator runs it, and start-up from a booted-heap
// image alone.
void init_evaluator_state();
uint32_t call_frame_depth();
void unwind_call_frames(uint32_t depth);
// The same for a raise, halt or quit passing through: the calls it ends
// keep none of their values.
void unwind_call_frames(uint32_t depth, bool raised);
// An entry for a context that must stay alive while native code runs (a loop
// word's context); pop it with unwind_call_frames(depth before the push).
void push_call_frame(CtxH ctx);
// The argument-frame stack (natives, actions, ops, paths); catch points
// restore its depth.
uint32_t data_stack_depth();
void drop_data_stack(uint32_t depth);
// A block evaluated under a catch point of its own: a raised error comes
// back as the result (break, return and throw too with return_errors).
Cell* do_block_caught(const Pos& block, bool return_errors);
// Prints an error's report (mold.h's error_report); callers halt.
void print_error(const Cell* error);

// Marks the routine of if, either, unless or not (by that name) so the
// evaluator can call it without a frame; called before boot registers it.
void mark_shortcut_native(NativeFn fn, const char* name);

// ---- the evaluator's state, as code above the core changes it --------------
// Tracing every step, or only function calls (trace, trace/function).
inline void set_trace_steps(bool on) { ev.trace = on; }
inline void set_trace_functions(bool on) { ev.trace_functions = on; }
// The position an error names as near, set while native code evaluates a
// part of a block; answers the one it replaces, to be put back after.
inline Pos set_near_position(Pos p) {
  Pos old = ev.pos;
  ev.pos = p;
  return old;
}
