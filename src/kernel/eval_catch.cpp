// The evaluator's part of catch points (error.h's ErrorParts): what a catch
// point saves of the evaluator and puts back, an error no catch point took,
// and a block run under a catch point of its own.  Apart from eval.cpp
// because none of it is on the evaluation path: it runs when a catch point
// is set, left or landed at.
#include "kernel/eval.h"
#include "kernel/error.h"
#include "kernel/mold.h"
#include "kernel/print.h"

// The stacks a catch point saved are popped in order: by the time it is
// popped or restored, nothing it saved has been popped past.
static void check_catch_depths(const CatchState* s) {
  ASSERT(call_frame_depth() >= s->call_depth, "a catch point finds the call frames it saved");
  ASSERT(data_stack_depth() >= s->data_depth, "a catch point finds the data stack it saved");
}

static void save_catch_part(CatchState* s) {
  s->eval_pos = ev.pos;
  s->call_depth = call_frame_depth();
  s->trace_depth = ev.trace_depth;
  s->func_word = ev.func_word;
  s->mold_depth = mold_depth;
  s->data_depth = data_stack_depth();
}

static void pop_catch_part(const CatchState* s) {
  check_catch_depths(s);
  ev.pos = s->eval_pos;
}

static void restore_catch_part(const CatchState* s) {
  check_catch_depths(s);
  ev.func_word = s->func_word;
  ev.trace_depth = s->trace_depth;
  unwind_call_frames(s->call_depth, true);
  drop_data_stack(s->data_depth);
  reset_mold_state();
  ev.pos = s->eval_pos;
}

static void report_uncaught(const Cell* error) {
  ev.uncaught_errors++;
  print_error(error);
}

// Filled before anything runs: the first error may be raised at boot.
static const bool error_parts_filled = [] {
  error_parts = ErrorParts{&ev.func_word, &ev.pos, save_catch_part, pop_catch_part, restore_catch_part,
                           report_uncaught};
  return true;
}();

void print_error(const Cell* error) {
  SaveMark mark;
  set_none(&ev.func_word);
  SerH text = error_report(error);
  print_bytes(STR_HEAD(text), SER_TAIL(text));
}

Cell* do_block_caught(const Pos& block, bool return_errors) {
  CatchState s;
  save_catch_state(&s);
  try {
    ev.blocks++;
    Pos p = block;
    Cell* r = UNSET_CELL;
    while (p.idx < SER_TAIL(p.ser)) {
      r = do_next_value(p, false);
      if (r->type == T_ERROR) {
        if (VAL_ERR_CODE(r) <= 2 || return_errors) break;
        throw_to_catch(r);
      }
    }
    if (r != RESULT_CELL) *RESULT_CELL = *r;
    pop_catch_state(&s);
    return RESULT_CELL;
  } catch (RaiseSignal&) {
    restore_catch_state(&s);
    *RESULT_CELL = *THROWN_CELL;
    return RESULT_CELL;
  } catch (...) {
    // halt and quit go on to their own targets; this point is no longer current
    pop_catch_state(&s);
    throw;
  }
}
