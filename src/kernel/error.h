// Errors (error.cpp): raising, the error object's fields, the signals that
// unwind (raise, halt, quit) and the catch points that stop them.
//
// Control: raising an error, halt and quit unwind with C++ exceptions
// (RaiseSignal, HaltSignal, QuitSignal).  break, return/exit and throw are
// error values with codes 0, 1 and 2 that block evaluation stops at and
// hands back; every native that evaluates code passes on what it does not
// handle itself.
#pragma once
#include "pos.h"

enum ErrorCode : int {
#define ERR(c, N, id) ERR_##N = c,
#include "errors.def"
#undef ERR
};

struct RaiseSignal {};             // the value is in THROWN_CELL
// `escape` marks a halt caused by an interrupt (Ctrl+C, SIGINT) rather than
// by `halt`: a script with no prompt to go back to then ends as interrupted.
struct HaltSignal { bool escape = false; };
struct QuitSignal { int code; };
extern Cell* THROWN_CELL;   // root_cell(RC_THROWN), kept as a pointer (series_memory.h)

// False until the error template is kept (boot): raising then is fatal.
bool can_raise_errors();
[[noreturn]] void raise_error(int code);
[[noreturn]] void raise_error_arg(int code, const Cell* arg1);
[[noreturn]] void raise_error_args(int code, const Cell* arg1, const Cell* arg2);
[[noreturn]] void raise_expect_arg(int code, const Cell* a1, const Cell* a2, const Cell* a3);
[[noreturn]] void raise_cannot_use(int datatype, int action);
[[noreturn]] void raise_type_error(int code, int datatype, int datatype2);
[[noreturn]] void throw_to_catch(const Cell* error_value);
[[noreturn]] void do_halt();
[[noreturn]] void do_escape_halt();   // the halt of an interrupt
[[noreturn]] void do_quit(int code);
Cell* make_error(int code, const Cell* arg1, const Cell* arg2, const Pos* near);
void set_error_near(Cell* error, const Pos* near);
inline int VAL_ERR_CODE(const Cell* e) { return (int)e->w3; }
inline bool is_throw_value(const Cell* v) { return v->type == T_ERROR && v->w3 <= 2; }

// Fields of an error object, in template order.
enum ErrorField {
  ERRF_SELF = 0, ERRF_CODE, ERRF_TYPE, ERRF_ID, ERRF_ARG1, ERRF_ARG2, ERRF_ARG3, ERRF_NEAR, ERRF_WHERE
};
// The field cell of an error (or disarmed error object), null when absent.
// A break/return/throw value carries its value in ERRF_ARG1 (a named
// throw its name in ERRF_ARG2).
Cell* error_field(const Cell* error, int field);
// Boot: keeps the template and the catalogue, the two objects (boot's
// init_errors finds them in the system object; tests hand them over).
void init_errors_from(const Cell* template_object, const Cell* catalog_object);
void init_error_cells();   // root cells; init_evaluator calls it

// State saved and restored by every catch point.
struct CatchState {
  Pos eval_pos;
  uint32_t call_depth;
  uint32_t save_depth;
  int gc_blocker;
  int trace_depth;
  Cell func_word;
  int mold_depth;
  uint32_t data_depth;     // argument-frame stack of natives, actions and paths
  CatchState* prev;        // the catch point that was current before this one
};
// Saving makes s the current catch point (raises go to it).  After a
// RaiseSignal, restore_catch_state puts everything back and makes the
// previous point current; on the normal path (and when halt/quit pass
// through) pop_catch_state just makes the previous point current again.
// With no catch point, a raise prints the error and halts.
void save_catch_state(CatchState* s);
void restore_catch_state(const CatchState* s);
void pop_catch_state(const CatchState* s);
bool have_catch_point();
const CatchState* current_catch_point();
bool is_current_catch(const CatchState* s);

// What errors need of the modules above them: where the evaluator is (for
// an error's near and where fields), its part of a catch point (position,
// call frames, argument frames, trace and mold depth) and what becomes of
// an error no catch point takes.  The evaluator fills the record in before
// anything runs; with a hook still null there is nothing of that part.
struct ErrorParts {
  const Cell* func_word;                  // the word of the running function
  const Pos* pos;                         // the position being evaluated
  void (*save)(CatchState* s);            // saving a catch point
  void (*pop)(const CatchState* s);       // leaving it on the normal path
  void (*restore)(const CatchState* s);   // landing at it after a raise
  void (*uncaught)(const Cell* error);    // no catch point: shown, then halt
};
extern ErrorParts error_parts;
// A catch point for a C++ scope: leaving the scope by any path (return,
// continue, halt or quit passing through) makes the previous point current
// again, so no catch point outlives its frame.  After catching RaiseSignal,
// call restore().
struct CatchScope {
  CatchState state;
  CatchScope() { save_catch_state(&state); }
  ~CatchScope() {
    if (is_current_catch(&state)) pop_catch_state(&state);
  }
  void restore() { restore_catch_state(&state); }
  CatchScope(const CatchScope&) = delete;
  CatchScope& operator=(const CatchScope&) = delete;
};
