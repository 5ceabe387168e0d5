// The evaluator's own protocol, shared by its files (eval.cpp, the tree
// walker; eval_compile.cpp and eval_run.cpp, which compile a block's steps
// into ops and run them): the step's counts and periodic checks, the plain
// values and integer ops that need no evaluation step, the block entry, the
// shortcut natives, the ops after a value, a function or native call from a
// word, a chosen block run.  Kernel only.
#pragma once
#include <bit>
#include <cmath>
#include <emmintrin.h>
#include <exception>
#include <vector>

#include "boot_consts.h"
#include "kernel/eval.h"
#include "kernel/eval_frames.h"
#include "kernel/eval_trace.h"
#include "kernel/dispatch.h"
#include "kernel/error.h"
#include "types/series.h"
#include "kernel/gc.h"
#include "kernel/native_table.h"
#include "kernel/resolved.h"
#include "kernel/stack_check.h"
#include "kernel/escape.h"
#include "types/number.h"

// ---- a step's counts and checks ----------------------------------------------

// One off a countdown, and whether it reached zero: on x86-64 one
// subtraction on memory and its own flags, where GCC loads, subtracts,
// stores and tests again.
[[gnu::always_inline]] inline bool count_down(int& c) {
#if defined(__x86_64__)
  bool due;
  asm("subl $1, %0" : "+m"(c), "=@ccle"(due));
  return due;
#else
  return --c <= 0;
#endif
}

// The periodic checks, due when the step countdown reached zero.
[[gnu::always_inline]] inline void periodic_checks() {
  ev.stack_countdown = STEPS_PER_CHECK;
  // check_c_stack's own compare, inline: within the limit it only clears
  // the overflow mark, so the next overflow raises again.
  uintptr_t sp = stack_position();
  if (sp - call_stack_window.step_floor <= call_stack_window.step_span) stack_overflowed = false;
  else check_c_stack();
  if (--ev.escape_countdown <= 0) {
    ev.escape_countdown = CHECKS_PER_POLL;
    poll_escape();
  }
}

[[gnu::always_inline]] inline void count_down_checks() {
  if (__builtin_expect(count_down(ev.stack_countdown), 0)) periodic_checks();
}

// A step's entry, the walker's way: counted, ev.pos at its word (where an
// error in it points), p past the word, the periodic checks.  Answers where
// the step started.
[[gnu::always_inline]] inline Pos enter_step(Pos& p) {
  ev.evals++;
  const Pos start = p;
  ev.pos = p;
  p.idx++;
  count_down_checks();
  return start;
}

// ---- plain values and integer ops --------------------------------------------

inline bool is_op_word(const Cell* c) {
  if (c->type != T_WORD) return false;
  Sym s = VAL_SYM(c);
  if (s >= ev.op_first && s <= ev.op_last) return true;
  Sym k = canonical_of(s);
  return k >= ev.op_first && k <= ev.op_last;
}

// Integer arithmetic and comparison with both sides integer!, the bulk of
// what loops and recursions do, answered without the action dispatch.  The
// results are integer!'s own; overflow, a zero divisor and every other case
// answer false and take the ordinary path, which raises the errors.
template <bool Words = false>
inline bool integer_infix(Cell* out, int action, int32_t a, int32_t b);
// integer_infix's comparisons as a truth, 1 or 0 (a condition needs no
// logic made); -1 for any other action.
[[gnu::always_inline]] inline int integer_compare(int action, int32_t a, int32_t b) {
  switch (action) {
    case A_SAMEQ: case A_EQUALQ: case A_STRICT_EQUALQ: return a == b;
    case A_NOT_EQUALQ: case A_STRICT_NOT_EQUALQ: return a != b;
    case A_GREATERQ: return a > b;
    case A_LESSERQ: return a < b;
    case A_GREATER_OR_EQUALQ: return a >= b;
    case A_LESSER_OR_EQUALQ: return a <= b;
    default: return -1;
  }
}
// A cell of type t with w1 a and nothing else, as one 16-byte store (the
// datatype is the low byte, w1 the high half): a whole-cell copy that reads
// it soon after (a recursive call's arguments going into the context) cannot
// take its value from two 8-byte stores still in flight, and waits for them.
[[gnu::always_inline]] inline void set_word_cell(Cell* out, uint8_t t, uint32_t a) {
  _mm_storeu_si128((__m128i*)out, _mm_cvtsi64_si128((long long)(t | (uint64_t)a << 32)));
}
// Words: the result stored as two whole words.  Where the answer goes
// straight to memory (an argument's chain) set_cell stored the header byte
// by byte, the two results sharing one path; where the caller keeps the
// result in registers (the loop passes' chains) the byte stores are the
// quicker.
template <bool Words>
inline bool integer_infix(Cell* out, int action, int32_t a, int32_t b) {
  int32_t r;
  switch (action) {
    case A_ADD: if (__builtin_add_overflow(a, b, &r)) return false; break;
    case A_SUBTRACT: if (__builtin_sub_overflow(a, b, &r)) return false; break;
    case A_MULTIPLY: if (__builtin_mul_overflow(a, b, &r)) return false; break;
    case A_REMAINDER: if (b == 0 || b == -1) return false; r = a % b; break;
    default: {
      const int truth = integer_compare(action, a, b);
      if (truth < 0) return false;
      if (Words) set_word_cell(out, T_LOGIC, (uint32_t)truth);
      else set_logic(out, truth);
      return true;
    }
  }
  if (Words) set_word_cell(out, T_INTEGER, (uint32_t)r);
  else set_integer(out, r);
  return true;
}

// Decimal arithmetic and comparison with a decimal on the left and a
// decimal or integer on the right, as decimal!'s handler answers them (the
// comparisons with its near-equality); a result that is not finite answers
// false and the ordinary path raises the overflow.
inline bool decimal_infix(Cell* out, int action, double x, double y) {
  double r;
  switch (action) {
    case A_ADD: r = x + y; break;
    case A_SUBTRACT: r = x - y; break;
    case A_MULTIPLY: r = x * y; break;
    case A_SAMEQ: case A_EQUALQ: case A_NOT_EQUALQ: case A_GREATERQ: case A_LESSERQ:
    case A_GREATER_OR_EQUALQ: case A_LESSER_OR_EQUALQ: {
      double c = decimals_near_equal(x, y) ? 0.0 : x - y;
      bool b;
      switch (action) {
        case A_NOT_EQUALQ: b = c != 0.0; break;
        case A_GREATERQ: b = c > 0.0; break;
        case A_LESSERQ: b = c < 0.0; break;
        case A_GREATER_OR_EQUALQ: b = c >= 0.0; break;
        case A_LESSER_OR_EQUALQ: b = c <= 0.0; break;
        default: b = c == 0.0;
      }
      set_logic(out, b);
      return true;
    }
    default: return false;
  }
  if (!std::isfinite(r)) return false;
  set_decimal(out, r);
  return true;
}

// Both operands plain numbers: the answer in out (which may be a), or
// false with out untouched.
inline bool scalar_infix(Cell* out, int action, const Cell* a, const Cell* b) {
  if (a->type == T_INTEGER) {
    return b->type == T_INTEGER && integer_infix(out, action, VAL_INT(a), VAL_INT(b));
  }
  if (a->type == T_DECIMAL) {
    if (b->type == T_DECIMAL) return decimal_infix(out, action, get_double(a), get_double(b));
    if (b->type == T_INTEGER) return decimal_infix(out, action, get_double(a), (double)VAL_INT(b));
  }
  return false;
}

// Whether a word holding a value of type t stands for that value as plain
// data (not a function, an op, unset, a paren or a path to evaluate): one
// bit of a mask, where the range tests took eight instructions.
static_assert(T_MAX <= 64, "word_value_plain keeps one bit a datatype");
[[gnu::always_inline]] inline bool word_value_plain(uint8_t t) {
  constexpr uint64_t not_plain = (((1ull << T_NONE) - 1) & ~(1ull << T_DATATYPE)) | (1ull << T_LIT_PATH);
  return !((not_plain >> (t & 63)) & 1);
}

// The value a literal or a bound word holding plain data stands for
// (what fetch_simple takes), or that of a get-word (any value but unset
// and errors, which raise or pass on), or null.
[[gnu::always_inline]] inline const Cell* plain_value(const Cell* c) {
  if (c->type == T_WORD) {
    if (c->flags & CF_UNBOUND) return nullptr;
    const Cell* v = CTX_VALUE(VAL_WORD_CTX(c), VAL_WORD_INDEX(c));
    return word_value_plain(v->type) ? v : nullptr;
  }
  if (c->type == T_GET_WORD) {
    if (c->flags & CF_UNBOUND) return nullptr;
    const Cell* v = CTX_VALUE(VAL_WORD_CTX(c), VAL_WORD_INDEX(c));
    return v->type > T_ERROR ? v : nullptr;
  }
  uint8_t t = c->type;
  if (t < T_NONE || t >= T_MAX || t == T_PAREN || is_path_kind(t)) return nullptr;
  return c;
}


// ---- shortcut natives (if, either, unless, not) ------------------------------

// Shortcut natives (see call_shortcut), by routine index.
enum : uint8_t { SC_NONE = 0, SC_IF, SC_EITHER, SC_UNLESS, SC_NOT };
// What call_shortcut found about a native, by routine index.  ctx: the
// argument context whose key layout is as the shortcut assumes (keys never
// change once made, and each native has its own routine index and context,
// so one compare stands for the check).  blocks_ok: the block arguments'
// type blocks take a block!, while the type note epoch stays as noted
// beside it (the spec and those type blocks are marked as noted, so a type
// block changed in the spec counts from the next call) and the native has
// the spec it had then.
struct ShortcutCheck {
  CtxH ctx;
  bool blocks_ok;
  uint32_t epoch;
  SerH spec;
  uint32_t spare[4];   // 32 bytes a row: a row is found by a shift
};
static_assert(sizeof(ShortcutCheck) == 32, "a shortcut check's row is found by a shift");
extern std::vector<uint8_t> native_shortcuts;   // by routine index
extern std::vector<ShortcutCheck> shortcut_checks;
inline uint8_t native_shortcut(uint32_t routine) {
  return routine < native_shortcuts.size() ? native_shortcuts[routine] : (uint8_t)SC_NONE;
}

// The type blocks of the block arguments checked again and, when they take
// a block!, noted under the epoch.
bool shortcut_blocks_check(ShortcutCheck& sc, const Cell* func, uint32_t blocks);
[[gnu::always_inline]] inline bool shortcut_blocks_typed(ShortcutCheck& sc, const Cell* func, uint32_t blocks) {
  if (sc.blocks_ok && sc.epoch == type_note_epoch && sc.spec == VAL_FUNC_SPEC(func)) return true;
  return shortcut_blocks_check(sc, func, blocks);
}

// ---- arguments and calls -------------------------------------------------------

inline bool datatype_cell_accepts(const Cell* c, uint8_t t) {
  if (is_typeset((int)c->w1)) return t >= c->w2 && t <= c->w3;
  return c->w1 == t;
}

bool type_cells_accept(const Cell* c, uint8_t t);

// Inline for the usual case, a type block whose first cell accepts.
[[gnu::always_inline]] inline bool type_block_accepts(const Cell* types, uint8_t t) {
  if (!is_any_block(types->type)) return false;
  const Cell* c = VAL_BLK(types);
  if (c->type == T_DATATYPE && datatype_cell_accepts(c, t)) return true;
  return type_cells_accept(c, t);
}

// The type block of an argument key.  `third` hands out the spec itself,
// so it may have changed since the key noted where its block was: the
// noted place counts while the spec still holds a block there after the
// key's own word; else the block after the key's word wherever the spec
// has it now.  Null when the spec no longer gives the key a type block:
// the routine behind a native relies on its types, so such a key accepts
// nothing rather than anything.
const Cell* key_types_moved(SerH spec, const Cell* key);

[[gnu::always_inline]] inline const Cell* key_types(const Cell* func, const Cell* key) {
  SerH spec = VAL_FUNC_SPEC(func);
  const SeriesNode* s = SER(spec);
  uint32_t at = key->w2;
  if (at < s->tail) {
    const Cell* c = (const Cell*)s->data + at;
    if (c->type == T_BLOCK && c[-1].w1 == key->w1 && c[-1].type == key->type) return c;
  }
  return key_types_moved(spec, key);
}

// Whether check_arg passes a value of type t for key without raising: an
// accepted type, or no type block and a value that is not unset, end or an
// error.
[[gnu::always_inline]] inline bool arg_accepted(const Cell* func, const Cell* key, uint8_t t) {
  if (key->w2) {
    const Cell* types = key_types(func, key);
    return types && type_block_accepts(types, t);
  }
  return t > T_ERROR;
}

// The failing cases of check_arg, which raise (or let an unset end pass).
void check_arg_slow(const Cell* func, const Cell* key, const Cell* arg, const Cell* fword, bool end_ok,
                    bool missing);
// The passing cases inline: an accepted type, or no type block and a value
// that is not unset, end or an error.
[[gnu::always_inline]] inline void check_arg(const Cell* func, const Cell* key, const Cell* arg, const Cell* fword,
                             bool end_ok, bool missing) {
  if (arg_accepted(func, key, arg->type)) return;
  check_arg_slow(func, key, arg, fword, end_ok, missing);
}

// The arguments of func from key `first` on (those before it are in vals),
// then the refinements refs; answers a break, return or throw met.
Cell* gather_args(const Cell* func, Cell* vals, Pos& pos, const Cell* fword, const Cell* refs,
                  const Pos& call_pos, uint32_t first = 0);
// A type test's answer: the datatype number is the integer in the spec.
Cell* answer_type_test(const Cell* func, const Cell* arg);
#if TOVRA_CHECKS
// A native or action that returns (rather than raising) leaves the stacks,
// the collection blocks and the catch points as it found them: whatever it
// pushed for its own use it has popped.
struct NativeBalance {
  uint32_t save = save_depth(), calls = call_frame_depth(), data = data_stack_depth();
  int blocker = gc_blocker;
  const CatchState* catch_point = current_catch_point();
  int unwinding = std::uncaught_exceptions();
  ~NativeBalance() {
    if (std::uncaught_exceptions() != unwinding) return;
    ASSERT(save_depth() == save, "a native returns with the save stack as it found it");
    ASSERT(call_frame_depth() == calls, "a native returns with the call frames as it found them");
    ASSERT(data_stack_depth() == data, "a native returns with the data stack as it found it");
    ASSERT(gc_blocker == blocker, "a native returns with collection blocked as it found it");
    ASSERT(current_catch_point() == catch_point, "a native returns with the catch point it found");
  }
};
#endif

// Runs action (not a type test) on its filled frame: its value's
// datatype's handler.
[[gnu::always_inline]] inline Cell* run_action(int action, Cell* frame) {
#if TOVRA_CHECKS
  NativeBalance balance;
#endif
  return set_result(type_action_table[frame[0].type](frame, action));
}

// Runs a native, action or op on its filled frame.
[[gnu::always_inline]] inline Cell* run_native_or_action(const Cell* func, Cell* frame, Pos* pos) {
  if (func->type != T_NATIVE && func->w3 != 0) return run_action((int)func->w3, frame);
#if TOVRA_CHECKS
  NativeBalance balance;
#endif
  if (func->type == T_NATIVE) {
    NativeFn fn = native_routine(func->w3);
    if (!fn) raise_error(ERR_BAD_INTERNAL);
    return set_result(fn(frame, pos));
  }
  return set_result(answer_type_test(func, &frame[0]));
}

// head or tail of arg, taken and checked: the index moved at once when the
// series handler would only move it (moved: known so already), else the
// action run on a frame of its own.
[[gnu::always_inline]] inline Cell* index_move_answer(const Cell* fn, Cell& arg, bool moved, Pos& pos) {
  if (moved || moves_by_index(arg.type)) {
    arg.w2 = fn->w3 == A_HEAD ? 0 : VAL_TAIL(&arg);
    return set_result(&arg);
  }
  DataMark mark;
  Cell* frame = push_frame(1, false);
  frame[0] = arg;
  return run_native_or_action(fn, frame, &pos);
}

// `head` or `tail` called with its argument from pos on.
Cell* call_index_move(const Cell* func, Pos& pos, const Cell* fword, const Pos& call_pos);
// The actions call_index_move takes, while their spec has the one plain
// argument it assumes.
inline bool is_index_move(const Cell* func) {
  if (func->type != T_ACTION || (func->w3 != A_HEAD && func->w3 != A_TAIL)) return false;
  CtxH ctx = VAL_FUNC_ARGS(func);
  return CTX_LEN(ctx) == 1 && BLK_HEAD(CTX_KEYS(ctx))->type == T_WORD;
}


// ---- steps and blocks ----------------------------------------------------------

// Applies the op after the left value (the walker's infix step).
Cell* do_infix_op(const Cell* op, const Cell* left, Pos& pos);

// Printing goes through the console port, which uses the result cell.
[[gnu::always_inline]] inline Cell* trace_result(const Cell* r) {
  Cell shown = *r;
  trace_value(BT_TRACE_RESULT_R_S_TEXT, BT_TRACE_RESULT_S_TEXT, &shown);
  *RESULT_CELL = shown;
  return RESULT_CELL;
}

// The ops after a value (`a + b * c`), left to right; errors of the chain
// are near the start of the expression.
[[gnu::always_inline]] inline Cell* take_infix_ops(Cell* r, Pos& pos, const Pos& start) {
  while (pos.idx < SER_TAIL(pos.ser)) {
    const Cell* next = BLK_AT(pos.ser, pos.idx);
    if (!is_op_word(next)) break;
    // A break, return or throw from the left side (a paren) ends the step
    // there: the op and its right side are not evaluated.
    if (is_throw_value(r)) break;
    Cell w = *next;
    if (!word_is_bound(&w)) raise_error_arg(ERR_NOT_DEFINED, &w);
    const Cell* opv = CTX_VALUE(VAL_WORD_CTX(&w), VAL_WORD_INDEX(&w));
    if (opv->type != T_OP) raise_error_arg(ERR_INVALID_OP, &w);
    Cell op = *opv;
    Cell left = *r;
    ev.pos = start;
    pos.idx++;
    r = do_infix_op(&op, &left, pos);
    if (r->type == T_ERROR) break;
  }
  return r;
}

// A step that calls the function a word holds (fv), the walker's way: the
// step's counts and checks, call(fn, word, start) with copies of both,
// then trace and, when after(r, p, start) says so, the ops after the
// result.
template <typename Call, typename After>
[[gnu::always_inline]] inline Cell* function_step(const Cell* fv, Pos& p, Call call, After after) {
  ev.evals++;
  const Cell v = *BLK_AT(p.ser, p.idx);
  const Pos start = p;
  ev.pos = p;
  p.idx++;
  count_down_checks();
  const Cell fn = *fv;
  ev.calls++;
  Cell* r = call(&fn, &v, start);
  if (ev.trace) r = trace_result(r);
  return after(r, p, start);
}
template <typename Call>
[[gnu::always_inline]] inline Cell* function_step(const Cell* fv, Pos& p, Call call) {
  return function_step(fv, p, call, [](Cell* r, Pos& at, const Pos& start) { return take_infix_ops(r, at, start); });
}

// Every run of a block counts itself.
[[gnu::always_inline]] inline void count_block_entry([[maybe_unused]] SerH blk) {
#if TOVRA_CHECKS
  check_block_stamp(blk);
#endif
  ev.blocks++;
}

// A block being run: marked as walked (the collector keeps it) and the
// position saved, put back by leave on a normal return; an error leaves
// with its own position, for `near`.
struct BlockRun {
  Walking walk;
  Pos saved;
  explicit BlockRun(SerH blk) : walk(blk), saved(ev.pos) {}
  void leave() const { ev.pos = saved; }
};


// ---- the walker's steps that compiled code hands on ---------------------------

// An expression of plain values and ops on plain numbers at pos, taken
// into out without an evaluation step (fetch_expr); false, with nothing
// consumed or counted, for any other.
bool fetch_value(Pos& pos, Cell* out);
// A block step that is a word holding a function, native or action,
// untraced: the step do_next_value takes for it.
Cell* word_call_step(Pos& pos);
// The call of the function fn through word, its arguments from p on
// (start: the step's position), as a step calling it runs it.
Cell* call_function_at(const Cell* fn, Pos& p, const Cell* word, const Pos& start);
// A block run as a chosen block or a paren is, from its compiled code
// where it has some.
Cell* run_block_code(SerH blk, uint32_t index);
// The steps of a block whose entry has been counted, the walker's way.
Cell* walk_block(SerH blk, uint32_t index);
// The rest of the steps of a block being run, from p on (r the result so
// far), the walker's way.
Cell* walk_rest(Pos& p, Cell* r);

// What a compiled call of a function knows of its arguments: nothing
// (they are taken the walker's way), the notes of a CALL_FUNCTION, or
// those with the chains of a CALL_CHAINS.
enum CallNotes { NOTES_NONE, NOTES_TYPED, NOTES_CHAINS };

#if TOVRA_RESOLVED_FORM
// ---- compiled code (eval_compile.cpp, eval_run.cpp) -----------------------------

// Where a call's ops stand, counted from its first (a STEP_PICK, a
// CALL_NATIVE, CALL_FUNCTION or CALL_CHAINS, a TERM_CHAINS): the callee
// as held, then ARGS (a pick's condition), then a function's notes or a
// native's arguments.
// A pick's two HELD_BLOCKs (the second unused by if and unless) come
// before its condition.
enum CallOpAt : uint32_t {
  AT_HELD = 1,
  AT_ARGS = 2,
  AT_HELD_BLOCKS = 2,
  AT_NOTES = 3,
  AT_ARGUMENTS = 3,
  AT_CONDITION = 4
};

// The form of blk made anew for index (see resolved.h) at its second run
// under its stamp (the first only notes the run: most blocks run once, and
// those the walker takes at once); null if forms are off, no memory is
// left, at a first run, or when the block has a form for another index
// under its stamp (which stays).
CodeForm* compile_block(SerH blk, uint32_t index);
// The form to run blk from index with, compiled at its second run under
// the block's stamp; null: none, the walker takes the steps.
[[gnu::always_inline]] inline const CodeForm* code_form(SerH blk, uint32_t index) {
  const CodeForm* f = code_form_of(blk);
  if (f && f->stamp == SER(blk)->stamp) {
    if (f->index == index) return f;
    return f->index == CODE_FIRST_RUN ? compile_block(blk, index) : nullptr;
  }
  return compile_block(blk, index);
}
// The compiled steps from op `from` (p at its cell), r the result so far;
// answers the last step's result with p where the walker goes on (past
// the tail when a break or return ended the block).
Cell* run_code(const CodeForm* f, Pos& p, Cell* r, uint32_t from);
// The ops of a STEP_TERMS' last term: a TERM_CHAINS holds its callee,
// notes and chains as a CALL_CHAINS does; a CALL_NATIVE is one.  A first
// paren's call follows the step's ops (slot).
inline uint32_t term_size(const CodeOp* term) {
  return term->code == OP_CALL_NATIVE || term->kind == TERM_CHAINS ? term[AT_ARGS].n : 1;
}
// The ops of a STEP_PICK's held blocks' steps (the held callee's spare byte).
inline uint32_t held_blocks_size(const CodeOp* pick) {
  uint8_t n;
  memcpy(&n, (const char*)(pick + AT_HELD) + offsetof(Cell, spare), 1);
  return n;
}
// The ops of one expression (an argument, a condition, a set word's value).
inline uint32_t expr_size(const CodeOp* op) {
  switch (op->code) {
    case OP_OPERAND: return 1 + 2 * op->n;
    case OP_STEP_PICK: return AT_CONDITION + expr_size(op + AT_CONDITION) + held_blocks_size(op);
    case OP_CALL_NATIVE: case OP_CALL_FUNCTION: case OP_CALL_CHAINS: return op[AT_ARGS].n;
    case OP_STEP_VALUE: return 2 + 2 * op->n;
    case OP_STEP_TERMS: return 1 + 2 * op->n + term_size(op + 1 + 2 * op->n) + op->slot;
    default: return 1;
  }
}

// The ops of the step at op.
inline uint32_t step_size(const CodeOp* op) { return op->code == OP_STEP_SET ? 1 + expr_size(op + 1) : expr_size(op); }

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

// The steps that run code, each as the walker takes the step it stands
// for; null, with nothing done, when what it reads is not as compiled.
// All alike, for the table run_step reads: stamp, the form's, is read by
// terms_step only.
Cell* pick_step(const CodeOp* op, Pos& p, uint32_t stamp = 0);
// pick_step for the first step of a function body the usual recursion
// runs (eval_recursion.cpp).
Cell* pick_body_step(const CodeOp* op, Pos& p, uint32_t stamp);
Cell* native_call(const CodeOp* op, Pos& p, uint32_t stamp = 0);
Cell* set_step(const CodeOp* op, Pos& p, uint32_t stamp = 0);
Cell* terms_step(const CodeOp* op, Pos& p, uint32_t stamp);
Cell* call_step(const CodeOp* op, Pos& p, uint32_t stamp = 0);
Cell* function_call(const CodeOp* op, Pos& p, uint32_t stamp);
Cell* chains_call(const CodeOp* op, Pos& p, uint32_t stamp);
// call_function_at for the TERM_CHAINS at op, its callee and spec as held
// there: the arguments taken as a CALL_CHAINS takes them.
Cell* call_function_noted(const Cell* fn, Pos& p, const Cell* word, const Pos& start, const CodeOp* op);
// Any such call, as the walker's call routine takes it (eval.cpp).
Cell* noted_call_any(const Cell* fn, Pos& p, const Cell* word, const Pos& start, const CodeOp* op);
// A function body's steps once its entry is counted and its form f (null
// with trace on) looked up, for a form whose first op is no step that runs
// code, as a call runs them.
Cell* body_from_form(const CodeForm* f, SerH blk);
// An argument of a compiled call that its note does not pass: checked the
// walker's way (raising), then noted.
void check_arg_note(const Cell* func, uint32_t i, const Cell* arg, const Cell* fword, CodeOp* note);
// A function's exit rules applied to the break, return or throw its body
// ended with (in the result cell); call_pos: where the call was.
Cell* resolve_function_exit(const Cell* func, const Pos& call_pos);
// The step's routine by op code, null-answering for an op that is no step:
// one indirect call, where a switch over the codes cost a dozen
// instructions each step.
using StepRunner = Cell* (*)(const CodeOp*, Pos&, uint32_t);
extern const StepRunner step_runners[OP_COUNT];
// step_runners with pick_body_step for a STEP_PICK.
extern const StepRunner body_step_runners[OP_COUNT];
[[gnu::always_inline]] inline Cell* run_step(const CodeOp* op, Pos& p, uint32_t stamp) {
  return step_runners[op->code](op, p, stamp);
}
// A form's steps from p (at its index): the first, when it runs code,
// dispatched here, the rest in run_code.  untraced: the caller has just
// seen trace off (nothing ran since).
[[gnu::always_inline]] inline Cell* run_form(const CodeForm* f, Pos& p, Cell* r, bool untraced = false) {
  const CodeOp* op = f->op;
  if (op->code == OP_STEP_VALUE || (!untraced && ev.trace)) return run_code(f, p, r, 0);
  const uint32_t stamp = f->stamp;
  Cell* t = run_step(op, p, stamp);
  if (!t) return r;
  // The form is read again only while the block is as it was compiled.
  if (!step_done(t, p) || SER(p.ser)->stamp != stamp) return t;
  return f->first < f->count ? run_code(f, p, t, f->first) : t;
}
// An untraced form whose first op is a step that runs code (a chosen
// block's, a function body's), run from p as run_form takes it; a form of
// one step (the usual one) is done after that step, so whether more follow
// is read before it runs (its code may free the form).
[[gnu::always_inline]] inline Cell* step_first_run(const CodeForm* f, Pos& p) {
  const CodeOp* op = f->op;
  const uint32_t stamp = f->stamp;
  // The ops after the first step (a difference, one value kept across
  // the step where a compare kept both counts).
  const uint32_t more = f->count - f->first;
  Cell* t = run_step(op, p, stamp);
  if (!t) return UNSET_CELL;
  if (!step_done(t, p) || !more || SER(p.ser)->stamp != stamp) return t;
  return run_code(f, p, t, f->first);
}
// A function's body (rooted: no walking record) whose form starts with a
// step that runs code, from index: that step, then the form's other steps
// and the walker's for the rest, ev.pos kept as do_block_inline keeps it.
[[gnu::always_inline]] inline Cell* body_steps(const CodeForm* f, SerH blk, uint32_t index) {
  uint64_t saved;
  memcpy(&saved, &ev.pos, sizeof saved);
  Pos p{blk, index};
  Cell* r = step_first_run(f, p);
  if (p.idx < SER_TAIL(blk)) r = walk_rest(p, r);
  memcpy(&ev.pos, &saved, sizeof saved);
  return r == RESULT_CELL ? r : set_result(r);
}
// ---- held callees and argument notes (compiled calls) ----------------------------

static_assert(sizeof(Cell) == sizeof(CodeOp), "a CALL_NATIVE keeps its callee in the room of one op");
static_assert(std::endian::native == std::endian::little, "same_callee reads a cell's header as the low bytes");

// The callee as it was compiled, and whether v still holds it.
// Two whole words each, the header's flags and spare bytes masked off
// (the datatype is its first byte, w1 the word after it).
inline bool same_callee(const Cell* v, const CodeOp* held) {
  uint64_t a[2], b[2];
  memcpy(a, v, sizeof a);
  memcpy(b, held, sizeof b);
  return ((a[0] ^ b[0]) & 0xFFFFFFFF000000FFull) == 0 && a[1] == b[1];
}

// Whether steps or calls are traced: the two flags read as one half-word.
static_assert(offsetof(EvalState, trace_functions) == offsetof(EvalState, trace) + 1 && sizeof(bool) == 1,
              "tracing() reads the two trace flags together");
[[gnu::always_inline]] inline bool tracing() {
  uint16_t both;
  memcpy(&both, &ev.trace, sizeof both);
  return both != 0;
}

// Whether the note says type t is accepted: one of the two types last
// accepted there, with no spec or type block noted against changed since
// (the type note epoch as it was then).
[[gnu::always_inline]] inline bool noted(const CodeOp* note, uint8_t t) {
  return __builtin_expect((note->kind == (uint8_t)(t + 1) || note->n == t + 1u) && note->ctx == type_note_epoch, 1);
}
// At a note of a key without a type block check_arg passes any value but
// unset, end and errors.
[[gnu::always_inline]] inline bool untyped_passes(const CodeOp* note, uint8_t t) {
  return note->n == NOTE_UNTYPED && t > T_ERROR;
}
[[gnu::always_inline]] inline uint32_t spec_stamp_of(const Cell* func) {
  return SER(VAL_FUNC_SPEC(func))->stamp;
}

// Notes that key's type block (it has one) accepted type t; the type
// noted before it is kept beside it while the epoch is the same (a value
// that is a block or none by turns passes on both).  The spec and the type
// block are marked so that a change of either moves the epoch on.
inline void note_type(CodeOp* note, const Cell* func, const Cell* key, uint8_t t) {
  const SerH types = VAL_SERIES(key_types(func, key));
  SER(types)->flags |= SF_NOTED;
  SER(VAL_FUNC_SPEC(func))->flags |= SF_NOTED;
  const bool same = note->kind && note->at == types && note->ctx == type_note_epoch;
  note->n = same ? note->kind : 0;
  note->at = types;
  note->ctx = type_note_epoch;
  note->kind = (uint8_t)(t + 1);
}

// An integer operand: the literal, or what the word or get-word holds.
[[gnu::always_inline]] inline bool int_operand(const CodeOp* o, int32_t* n) {
  if (!o->ctx) {
    *n = (int32_t)o->slot;
    return true;
  }
  const Cell* v = CTX_VALUE(o->ctx, o->slot);
  *n = VAL_INT(v);
  return v->type == T_INTEGER;
}

// An operand alone, as plain_value takes its cell: the value a word holds
// that is plain data, any value but unset and errors for a get-word, the
// literal itself; else null.
[[gnu::always_inline]] inline const Cell* operand_value(const CodeOp* o, const Cell* data) {
  if (o->kind == OPERAND_WORD) {
    const Cell* v = CTX_VALUE(o->ctx, o->slot);
    return word_value_plain(v->type) ? v : nullptr;
  }
  if (o->kind == OPERAND_GET_WORD) {
    const Cell* v = CTX_VALUE(o->ctx, o->slot);
    return v->type > T_ERROR ? v : nullptr;
  }
  return data + o->at;
}

// An operand and n (OP, operand) pairs after it, as the walker takes them
// without a step (fetch_expr): alone any plain value, else integers only.
// False with out untouched when the walker would not take them so.
// The integer ops of a chain (n >= 1 pairs after the operand at o) into
// res; false when the walker would not take them without a step.
[[gnu::always_inline]] inline bool chain_ops(const CodeOp* o, uint32_t n, Cell& res) {
  int32_t acc, b;
  if (!int_operand(o, &acc)) return false;
  const CodeOp* last = o + 2 * n - 1;
  for (o++;; o += 2) {
    const Cell* opv = CTX_VALUE(o->ctx, o->slot);
    if (opv->type != T_OP || !int_operand(o + 1, &b) || !integer_infix(&res, (int)opv->w3, acc, b)) return false;
    if (o == last) return true;
    // More ops follow: only an integer result can take them.
    if (res.type != T_INTEGER) return false;
    acc = VAL_INT(&res);
  }
}

[[gnu::always_inline]] inline bool chain_value(const CodeOp* o, uint32_t n, const Cell* data, Cell* out,
                                               bool chain_only = false) {
  if (!chain_only && n == 0) {
    const Cell* v = operand_value(o, data);
    if (!v) return false;
    *out = *v;
    return true;
  }
  Cell res;
  if (!chain_ops(o, n, res)) return false;
  // Whole words: the result's flags are clear, as a set word's must be.
  uint64_t w[2];
  memcpy(w, &res, sizeof w);
  memcpy((void*)out, w, sizeof w);
  return true;
}

// An argument that is a chain of one op between integers (`n - 1`), taken
// as chain_arg takes it, its answer stored by integer_infix; false,
// with nothing done, for any other.
[[gnu::always_inline]] inline bool one_op_arg(const CodeOp* a, Pos& p, Cell* out) {
  int32_t x, y;
  if (a->n != 1 || !int_operand(a, &x) || !int_operand(a + 2, &y)) return false;
  const Cell* opv = CTX_VALUE(a[1].ctx, a[1].slot);
  if (opv->type != T_OP) return false;
  // A recursion's argument most often counts down: a subtraction first.
  if (opv->w3 == A_SUBTRACT) {
    int32_t r;
    if (__builtin_sub_overflow(x, y, &r)) return false;
    set_word_cell(out, T_INTEGER, (uint32_t)r);
  } else if (!integer_infix<true>(out, (int)opv->w3, x, y)) {
    return false;
  }
  // The position stored between the counts, as chain_arg does.
  ev.evals += 2;
  p.idx = a->at + 3;
  ev.calls++;
  return true;
}

// A STEP_VALUE whose set word is protected: the walker raises for it.
[[gnu::always_inline]] inline bool sets_protected_word(const CodeOp* op) {
  return op->kind && (CTX_KEY(op->ctx, op->slot)->lflags & LF_PROTECTED);
}

// A STEP_VALUE: the word set if any, the counts; false with nothing done.
// guarded: the set word's protection tested here, else known (passes in
// which nothing can protect it).  chain_only: op->n is known not 0.
[[gnu::always_inline]] inline bool value_step(const CodeOp* op, const Cell* data, Cell* out, bool guarded = true,
                                              bool chain_only = false) {
  const bool set = op->kind;
  if (guarded && set && (CTX_KEY(op->ctx, op->slot)->lflags & LF_PROTECTED)) return false;
  const uint32_t n = op->n;
  // The value is stored from where it was made, out and the word alike: a
  // copy read back from out just after its two stores waits for them.
  Cell val;
  if (!chain_value(op + 1, n, data, &val, chain_only)) return false;
  copy_cell_words(out, &val);
  if (set) {
    Cell* v = CTX_VALUE(op->ctx, op->slot);
    copy_cell_words(v, &val);
    // A chain's result has its flags clear already; an operand alone
    // brings those of the cell it was read from.
    if (!chain_only && n == 0) v->flags &= (uint8_t)~CF_UNCHANGED;
  }
  ev.evals += 1 + n + set;
  ev.calls += n;
  return true;
}

// A form that is one plain step as a whole (whole), run into out; false
// with nothing done.
[[gnu::always_inline]] inline bool run_whole_step(const CodeForm* f, SerH blk, Cell* out) {
  return value_step(f->op, BLK_HEAD(blk), out);
}

// run_code's steps, written also into a loop's pass.
[[gnu::always_inline]] inline Cell* run_ops(const CodeForm* f, Pos& p, Cell* r, uint32_t from) {
  const uint32_t stamp = f->stamp;
  const SerH blk = p.ser;
  const CodeOp* op = f->op + from;
  const CodeOp* end = f->op + f->count;
  while (op < end && op->at == p.idx && !ev.trace) {
    if (op->code == OP_STEP_VALUE) {
      // Where it ends, read before value_step's stores (which the
      // compiler cannot tell from the op's own fields).
      const uint32_t n = op->n, next = op->at + op->kind + 1 + 2 * n;
      if (!value_step(op, BLK_HEAD(blk), RESULT_CELL)) return r;
      r = RESULT_CELL;
      p.idx = next;
      op += 2 + 2 * n;
      continue;   // nothing ran: the form is as it was
    }
    Cell* t = run_step(op, p, stamp);
    if (!t) return r;
    r = t;
    // The form is read again only while the block is as it was compiled.
    if (!step_done(r, p) || SER(blk)->stamp != stamp) return r;
    op += step_size(op);
  }
  return r;
}

#endif
