// The evaluator, natives and actions, errors and catch points, dispatch.
// Printing, mold, the scanner and the binary encodings have headers of
// their own (print.h, mold.h, scan.h, binenc.h).
//
// Control: raising an error, halt and quit unwind with C++ exceptions
// (RaiseSignal, HaltSignal, QuitSignal).  break, return/exit and throw are
// error values with codes 0, 1 and 2 that block evaluation stops at and
// hands back; every native that evaluates code passes on what it does not
// handle itself.
//
// An evaluation position is (block series, index), never a raw cell pointer:
// a block may be changed, and its data moved, while it is being evaluated.
#pragma once
#include "words.h"

#include <functional>

struct Pos {
  SerH ser;
  uint32_t idx;
};
inline Cell* pos_cell(const Pos& p) { return BLK_AT(p.ser, p.idx); }
inline bool pos_at_end(const Pos& p) { return p.idx >= SER_TAIL(p.ser); }

// Natives get their argument frame (the values of the argument context, in
// spec order; a refinement is a logic/none cell followed by its arguments)
// and the evaluation position, which natives such as `do` may advance.
typedef Cell* (*NativeFn)(Cell* args, Pos* pos);
// Action handlers get the frame and the action number.
typedef Cell* (*ActionFn)(Cell* args, int action);
// Frame slots for a handler branch that serves several actions of the same
// shape (the ARG_<action> names serve one): the value acted on, where a
// result may also be built, and the action's first argument.  A path step
// gets in its third slot the value being stored, unset when it only reads.
enum ActionSlot { ACT_VALUE = 0, ACT_ARG = 1, ACT_PATH_STORE = 2 };

extern ActionFn type_action_table[T_MAX];
// The core's rows; the edition's registration starts with them, before the
// rows from above the core are put in (so the evaluator's start leaves a
// filled table alone).
void init_type_action_table();
bool type_rows_ready();

// ---- errors ----------------------------------------------------------------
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
void print_error(const Cell* error);   // prints only; callers halt

// Fields of an error object, in template order.
enum ErrorField {
  ERRF_SELF = 0, ERRF_CODE, ERRF_TYPE, ERRF_ID, ERRF_ARG1, ERRF_ARG2, ERRF_ARG3, ERRF_NEAR, ERRF_WHERE
};
// The field cell of an error (or disarmed error object), null when absent.
// A break/return/throw value carries its value in ERRF_ARG1 (a named
// throw its name in ERRF_ARG2).
Cell* error_field(const Cell* error, int field);
// Boot: keeps system/standard/error as the template and system/error as the
// catalogue (after the system object exists).  init_errors_from takes the two
// objects directly (tests, or boot code that already holds them).
void init_errors();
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
Cell* do_block_caught(const Pos& block, bool return_errors);

// ---- evaluator -------------------------------------------------------------
struct EvalState {
  Pos pos;              // current evaluation position (near)
  Cell func_word;       // word the running function was called through (where)
  bool trace;
  bool trace_functions;
  int trace_depth;
  uint32_t evals, calls, blocks;
  int stack_countdown, escape_countdown;
  bool stack_overflowed;
  Sym op_first, op_last;
  uint32_t uncaught_errors;   // errors printed because no catch point took them
};
extern EvalState ev;

Cell* do_next_value(Pos& pos, bool no_infix);
// do_next_value(pos, false), with plain values and ops on plain numbers
// taken without an evaluation step (same results and counts).
Cell* eval_next(Pos& pos);
Cell* do_block(SerH blk, uint32_t index);
Cell* do_global_block(SerH blk, uint32_t index);
Cell* reduce_block(SerH blk, uint32_t index);
Cell* apply_function(const Cell* func, Pos& pos, const Cell* func_word, const Cell* refinements);
Cell* call_function_list(const Cell* func, const Cell* args, int count);
Cell* invoke_function(const Cell* func, ...);   // arguments end with nullptr
// reduce/only: words in keywords (a block, else the zero-terminated symbols)
// stay words; other words give their values, paths are read.
Cell* reduce_block_words(SerH blk, uint32_t index, const Cell* keywords, const Sym* symbols);
Cell* do_string(const char* text);
void check_c_stack();
void check_escape();   // halts when escape (Ctrl+C) or termination is pending
void init_evaluator();
// The evaluator's own state without the heap (the stack limits, the
// action table): init_evaluator runs it, and start-up from a booted-heap
// image alone.
void init_evaluator_state();
SerH make_evals_stats_block(bool clear);
uint32_t call_frame_depth();
void unwind_call_frames(uint32_t depth);
// An entry for a context that must stay alive while native code runs (a loop
// word's context); pop it with unwind_call_frames(depth before the push).
void push_call_frame(CtxH ctx);
// The argument-frame stack (natives, actions, ops, paths); catch points
// restore its depth.
uint32_t data_stack_depth();
void drop_data_stack(uint32_t depth);
// Runs fn on a thread with a 64 MiB stack (the interpreter's own), waits for
// it and re-throws on this thread whatever it threw.
void run_on_big_stack(const std::function<void()>& fn);

// Built-in native definition (boot and components).
void define_native(const char* spec_text, NativeFn routine, uint8_t kind);
// A native value from a spec block (its argument context is made from the
// spec) and a routine; the evaluator keeps the routine table the value's
// payload indexes.  Used by the `native` native while boot scripts run.
void make_native(Cell* out, SerH spec, NativeFn routine);
// The routine table is filled before the heap is made, by the edition's
// registration (register_core_routines, then the subsystems' and the
// components' tables, in one fixed order), so a native made at boot takes
// the index its routine already has and a heap saved after boot finds the
// same routines at the same indexes in a fresh process.  A routine not
// registered so (a test defining its own) is added at the end.
void reset_native_routines();
uint32_t register_native_routine(NativeFn fn);   // index for payload word 3
uint32_t native_routine_count();                 // entries, 0 included
// Marks the routine of if, either, unless or not (by that name) so the
// evaluator can call it without a frame; called before boot registers it.
void mark_shortcut_native(NativeFn fn, const char* name);
NativeFn native_routine(uint32_t index);        // null for 0 or unknown

// Through the hooks record (hooks.h), with its defaults: routines of
// external libraries, make routine!/struct! (which read more code than their
// two arguments).
Cell* call_routine(const Cell* routine, Pos* pos, const Cell* word);
Cell* make_routine_value(const Cell* spec, const Cell* library, const Cell* name);
Cell* make_struct_value(const Cell* spec, const Cell* data);
// The text shown for an escape when system/console/escape is no string.
const char* console_escape_text();

// ---- datatype dispatch and boot ------------------------------------------------
// Boot (boot_core_block): init_datatypes does every step: the datatype words,
// type tests and op words, load_boot_block(), the `action`/`infix` natives
// and the action section, the action names, `datatypes` and the base object.
// The steps are exposed for tests that boot by hand.
void init_datatypes();
void init_datatype_words();
void init_actions(const Cell* action_section);
void init_datatypes_finish();
Sym action_symbol(int action);    // the word naming an action (errors, trace)
Sym datatype_symbol(int datatype);  // the word integer! and friends
int datatype_of_symbol(Sym s);      // -1 when s is not a datatype word
[[noreturn]] Cell* action_cannot_use(Cell* args, int action);
extern CtxH base_object_context;  // parent of objects made by #[object! ...]
Cell* N_action(Cell* args, Pos* pos);
Cell* N_infix(Cell* args, Pos* pos);

// ---- fatal errors (print.cpp) ----------------------------------------------
// The process cannot go on: the text goes to the fatal display (hooks.h).
enum FatalCode : int {
#define FATAL(c, N, text) FATAL_##N = c,
#include "fatal.def"
#undef FATAL
};
[[noreturn]] void fatal_error(FatalCode code, int64_t arg1 = 0, int64_t arg2 = 0, int64_t arg3 = 0);
// The fatal text (prefix, "#code" from 400 on, message, closing text) as fatal_error
// shows it; answers its length.
size_t build_fatal_text(char* out, size_t size, int code, int64_t a1, int64_t a2, int64_t a3);
// Memory around a corrupt cell, to standard error; then fatal 6.
void dump_value_memory(const Cell* cell);
[[noreturn]] void crash_bad_value(const Cell* cell, int where);
