// The evaluator, natives and actions, errors and catch points, dispatch.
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

extern ActionFn type_action_table[T_MAX];
void init_type_action_table();

// ---- errors ----------------------------------------------------------------
enum ErrorCode : int {
#define ERR(c, N, id) ERR_##N = c,
#include "errors.def"
#undef ERR
};

struct RaiseSignal {};             // the value is in THROWN_CELL
struct HaltSignal {};
struct QuitSignal { int code; };
extern Cell* THROWN_CELL;

[[noreturn]] void raise_error(int code);
[[noreturn]] void raise_error_arg(int code, const Cell* arg1);
[[noreturn]] void raise_error_args(int code, const Cell* arg1, const Cell* arg2);
[[noreturn]] void raise_expect_arg(int code, const Cell* a1, const Cell* a2, const Cell* a3);
[[noreturn]] void raise_cannot_use(int datatype, int action);
[[noreturn]] void raise_type_error(int code, int datatype, int datatype2);
[[noreturn]] void throw_to_catch(const Cell* error_value);
[[noreturn]] void do_halt();
[[noreturn]] void do_quit(int code);
Cell* make_error(int code, const Cell* arg1, const Cell* arg2, const Pos* near);
void set_error_near(Cell* error, const Pos* near);
inline int VAL_ERR_CODE(const Cell* e) { return (int)e->w3; }
inline bool is_throw_value(const Cell* v) { return v->type == T_ERROR && v->w3 <= 2; }
void print_error(const Cell* error);   // prints only; callers halt

// State saved and restored by every catch point.
struct CatchState {
  Pos eval_pos;
  uint32_t call_depth;
  uint32_t save_depth;
  int gc_blocker;
  int trace_depth;
  Cell func_word;
  int mold_depth;
};
void save_catch_state(CatchState* s);
void restore_catch_state(const CatchState* s);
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
  volatile int escape_pending;
};
extern EvalState ev;

Cell* do_next_value(Pos& pos, bool no_infix);
Cell* do_block(SerH blk, uint32_t index);
Cell* do_global_block(SerH blk, uint32_t index);
Cell* reduce_block(SerH blk, uint32_t index);
Cell* apply_function(const Cell* func, Pos& pos, const Cell* func_word, const Cell* refinements);
Cell* call_function_list(const Cell* func, const Cell* args, int count);
Cell* do_string(const char* text);
void check_c_stack();
void init_evaluator();
SerH make_evals_stats_block(bool clear);
int find_word_position(const Cell* word, SerH words);
uint32_t call_frame_depth();
void unwind_call_frames(uint32_t depth);

// Built-in native definition (boot and components).
void define_native(const char* spec_text, NativeFn routine, uint8_t kind);

// ---- output ----------------------------------------------------------------
// All kernel output goes through these; the console layer routes them.
void print_cstr(const char* text);
void print_bytes(const uint8_t* bytes, size_t n);
void print_newline();
void print_line(const char* text);
void print_spaces(int n);
void print_word_name(const Cell* word);
void print_format(const char* fmt, ...);
void print_format_line(const char* fmt, ...);
// Formats into a byte series (the % language: C D R V S X with widths).
SerH format_to_series(SerH out, const char* fmt, ...);
void init_print_buffers();
[[noreturn]] void fatal_error(int code, int64_t arg1 = 0, int64_t arg2 = 0, int64_t arg3 = 0);

// ---- mold and form ---------------------------------------------------------
enum MoldFlags : uint32_t { MOLD_FORM = 1, MOLD_ALL = 2, MOLD_ONLY = 4, MOLD_FLAT = 8 };
// Appends the molded/formed text of v to the byte series out.
void mold_value(SerH out, const Cell* v, uint32_t flags);
SerH mold_to_string(const Cell* v, uint32_t flags);   // new string series
void reset_mold_state();                               // called by catch points
extern int mold_depth;

// ---- scanner and loader ----------------------------------------------------
// Scans text into a new block series; raises syntax errors (200/201) by line.
SerH scan_source(const uint8_t* text, size_t len, uint32_t* line_out = nullptr);
// One value from text (for `load/next`-style use and to-conversions).
bool scan_one_value(const uint8_t* text, size_t len, Cell* out, size_t* consumed);
extern const uint8_t char_class_table[256];
bool make_construct_value(Cell* result, SerH blk);

// ---- binary text encodings -------------------------------------------------
SerH encode_binary(const uint8_t* bytes, size_t n, int base);   // 2, 16, 64
bool decode_binary(const uint8_t* text, size_t n, int base, SerH* out);
