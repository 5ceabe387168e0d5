// The evaluator: one expression at a time from a block position, the calling
// sequence shared by natives, actions, ops and functions, paths, call frames
// (paths in general: eval_path.cpp; the stack limit and escape: stack_check.cpp).
//
// Argument frames.  Natives, actions and ops receive their arguments in a
// frame on the data stack: a root block of fixed capacity that never moves,
// so a native may hold its `args` pointer while it evaluates code that
// pushes further frames.  No call of a native or action allocates.  Functions
// are different: their bodies are bound to the argument context, so their
// arguments go into the context's value series.  The first call gathers
// them there in place and marks the context busy; a call while it is busy
// (recursion) gathers them on the data stack, since the argument
// expressions read the running call's values, then moves the running
// values onto the call-frame stack and its own into the context, and the
// running values are copied back when it ends.  Each function call has an
// entry on the call-frame stack (a root block) that records this, so the
// collector sees the values put aside and a catch point can undo it; the
// C++ guard in each call undoes it when an exception passes, so a
// re-entered function never sees another call's arguments.  The function's
// own cell sits below its entry (and the values put aside), keeping spec,
// context and body alive while it runs; unwinding passes over it.
//
// Results come back in RESULT_CELL, which the caller copies before it
// evaluates anything else.  Raw cell pointers into series never survive a
// call that can evaluate code or allocate, except into the data stack and
// into argument value series, which do not move while a call runs.
//
// Short cuts.  Code is data and may change at any moment, so nothing about a
// block is remembered between evaluations; the speed comes from not taking
// the general path where the cells at hand show it is not needed.  An
// expression of literals, words holding plain data, get-words and ops on
// integers or decimals is answered in one go (fetch_expr): it can neither
// raise nor run code, so when anything does not fit, nothing has been
// consumed and the ordinary steps redo it; a block step that sets a word
// to such an expression is taken the same way.  A function call takes its
// leading arguments of that kind inline.  if, either, unless and not,
// recognised by their routine, run a literal block argument at once
// (call_shortcut).  Tracing turns every short cut off, and the step counts
// stay those of the ordinary path.
#include "kernel/heap_image.h"
#include "boot_consts.h"
#include "eval.h"
#include "error.h"
#include "dispatch.h"
#include "fatal.h"
#include "native_table.h"
#include "stack_check.h"
#include "eval_trace.h"
#include "memory.h"

#include <cmath>
#include <cstdarg>
#include <exception>
#include <functional>
#include <vector>

#include "kernel/hooks.h"
#include "kernel/eval_frames.h"
#include "kernel/eval_path.h"
#include "kernel/resolved.h"
#include "kernel/scan.h"
#include "platform/signals.h"
#include "types/number.h"
#include "types/series.h"

EvalState ev;
// The per-call stack check's window (stack_check.h), defined beside the
// call that reads it.
CallStackWindow call_stack_window = {0, UINTPTR_MAX, 0, UINTPTR_MAX};

// ---- state ---------------------------------------------------------------

static SerH data_stack = 0;
// Its node and room (eval_frames.h).
SeriesNode* data_stack_node = nullptr;
uint32_t data_stack_cap = 0;
// The call-frame stack's node, set when the evaluator starts (the root cell
// keeps that one series, and nodes never move; its data may).  Every
// function call pushes and pops an entry through it.
static SeriesNode* frames_node = nullptr;
enum : uint32_t { DATA_STACK_CELLS = 128 * 1024 };

// Shortcut natives (see call_shortcut), by routine index.
enum : uint8_t { SC_NONE = 0, SC_IF, SC_EITHER, SC_UNLESS, SC_NOT };
static std::vector<uint8_t> native_shortcuts(1, SC_NONE);   // by routine index
// What call_shortcut found about a native, by routine index.  ctx: the
// argument context whose key layout is as the shortcut assumes (keys never
// change once made, and each native has its own routine index and context,
// so one compare stands for the check).  blocks_ok: the block arguments'
// type blocks take a block!, while the spec and those type blocks keep the
// change stamps noted beside it (a type block changed in the spec counts
// from the next call).
struct ShortcutCheck {
  CtxH ctx;
  bool blocks_ok;
  uint32_t spec_stamp;
  SerH types[2];
  uint32_t types_stamp[2];
};
static std::vector<ShortcutCheck> shortcut_checks(1, ShortcutCheck{});
struct ShortcutMark {
  NativeFn fn;
  uint8_t kind;
};
static ShortcutMark shortcut_marks[8];   // filled before boot registers routines
static uint32_t shortcut_mark_count = 0;

void mark_shortcut_native(NativeFn fn, const char* name) {
  static const char* const names[] = {"", "if", "either", "unless", "not"};
  for (uint8_t k = 1; k < sizeof names / sizeof names[0]; k++)
    if (strcmp(name, names[k]) == 0 && shortcut_mark_count < 8)
      shortcut_marks[shortcut_mark_count++] = ShortcutMark{fn, k};
}

static uint8_t shortcut_of_routine(NativeFn fn) {
  for (uint32_t i = 0; i < shortcut_mark_count; i++)
    if (shortcut_marks[i].fn == fn) return shortcut_marks[i].kind;
  return SC_NONE;
}

void reset_shortcut_rows() { native_shortcuts.assign(1, SC_NONE); }

void add_shortcut_row(NativeFn fn) {
  native_shortcuts.push_back(shortcut_of_routine(fn));
  shortcut_checks.push_back(ShortcutCheck{});
}


static Sym sym_catch = 0, sym_throw = 0;

// Call-frame entry flags (payload word 3 of an object entry).
// DISPLACED: word 2 is the context's value series, put back at the end (a
// call from native code, which runs in a fresh series).  SAVED: a recursive
// call with too many values for a function entry; word 2 of them are the
// cells just below the entry, copied back at the end, and the function's
// cell is above it.
enum : uint32_t { CFR_DISPLACED = 1, CFR_FREE_FRESH = 2, CFR_CLEAR_BUSY = 4, CFR_SAVED = 8 };
// A function call's entry is most often the function's own cell (which
// keeps spec, context and body alive), its header's spare byte saying how
// the call runs.  FIRST: in its context's values with no other call of it
// running.  SAVED: a recursive call; the running call's values, as many as
// the header's lflags byte says, are the cells just below it.  Other
// function cells on the stack (spare 0) are passed over.
enum : uint8_t { CALL_FIRST = 1, CALL_SAVED = 2 };
enum : uint32_t { CALL_SAVED_MAX = 255 };


void init_evaluator_state() {
  record_stack_limits();
  if (!type_rows_ready()) init_type_action_table();
  set_none(&ev.func_word);
  ev.pos = Pos{0, 0};
  ev.trace = ev.trace_functions = false;
  ev.trace_depth = 0;
  ev.evals = ev.calls = ev.blocks = 0;
  ev.stack_countdown = 10;
  ev.escape_countdown = 100;
  ev.stack_overflowed = false;
  ev.op_first = 1;
  ev.op_last = 0;
  escape_pending = 0;
  ev.uncaught_errors = 0;
}

static void attach_stacks() {
  frames_node = SER(VAL_SERIES(CALL_FRAMES_CELL));
  data_stack = VAL_SERIES(root_cell(RC_DATA_STACK));
  data_stack_cap = SER_ROOM(data_stack) - 1;
  data_stack_node = SER(data_stack);
}

// Whether the stacks are made: once per process, or carried by the image.
static bool evaluator_made = false;

void init_evaluator() {
  record_stack_limits();
  if (evaluator_made) return;
  evaluator_made = true;
  init_evaluator_state();
  init_error_cells();
  if (CALL_FRAMES_CELL->type != T_BLOCK || !VAL_SERIES(CALL_FRAMES_CELL))
    set_series(CALL_FRAMES_CELL, T_BLOCK, make_block(nullptr, 32));
  pin_block_in_root(RC_DATA_STACK, make_block(nullptr, DATA_STACK_CELLS));
  attach_stacks();
}

// ---- the data stack (argument frames of natives, actions, ops, paths) ----

uint32_t data_stack_depth() { return data_stack_node->tail; }

void drop_data_stack(uint32_t depth) { drop_data_frames(depth); }

// ---- call frames ---------------------------------------------------------

static inline SerH call_frames() { return VAL_SERIES(CALL_FRAMES_CELL); }

uint32_t call_frame_depth() { return SER_TAIL(call_frames()); }
static inline uint32_t frames_depth() { return frames_node->tail; }

// Growing may run the collector, so callers reserve before they make a
// series that only the new entry will keep alive.  Room for two cells, more
// and the end: a function call pushes its cell and its entry, and a
// recursive one the running call's values between them.  The room stays
// (the stack never shrinks), so a call reserves once, before its arguments.
static inline void reserve_call_frames(uint32_t more = 0) {
  SeriesNode* n = frames_node;
  if ((uint64_t)(n->tail + 3 + more) * sizeof(Cell) > n->allocated) {
    SerH s = call_frames();
    uint32_t t = n->tail;
    expand_series(s, t, 32 + more);
    n->tail = t;
    terminate_series(s);
  }
}

static void push_frame_entry(CtxH ctx, SerH displaced, uint32_t flags) {
  SeriesNode* n = frames_node;
  uint32_t t = n->tail;
  Cell* e = (Cell*)n->data + t;
  set_cell(e, T_OBJECT, ctx, displaced, flags);
  n->tail = t + 1;
  set_end(e + 1);
}

// A first call's entry: the function's cell, marked.
static inline void push_first_call_entry(const Cell* func) {
  SeriesNode* n = frames_node;
  uint32_t t = n->tail;
  Cell* e = (Cell*)n->data + t;
  copy_cell_words(e, func);
  e->spare = CALL_FIRST;
  n->tail = t + 1;
  set_end(e + 1);
}

void push_call_frame(CtxH ctx) {
  reserve_call_frames();
  push_frame_entry(ctx, 0, 0);
}

// Argument series of finished recursive calls, kept for the next ones: a
// recursion would otherwise make and free a series on every call.  A cached
// series carries flag bit 1, which keeps it through collections although
// nothing refers to it; torture mode frees them as before, so a stale use
// is still caught.
enum : uint8_t { SF_ARG_CACHED = 2 };
enum : uint32_t { ARG_CACHE_SIZE = 32, ARG_CACHE_MAX_BYTES = 1024 };
static SerH arg_cache[ARG_CACHE_SIZE];
static uint32_t arg_cache_len = 0;

// h came from take_fresh_series: a block with data of its own.
static void release_fresh_series(SerH h) {
  SeriesNode* s = SER(h);
  ASSERT(s->width == sizeof(Cell) && !(s->external & 1), "a fresh argument series is a block of its own");
  if (gc.ballast_max != 0 && arg_cache_len < ARG_CACHE_SIZE && s->allocated <= ARG_CACHE_MAX_BYTES) {
    s->flags |= SF_ARG_CACHED;
    s->tail = 0;
    arg_cache[arg_cache_len++] = h;
    return;
  }
  free_series(h);
}

// A block series of n cells (room for the end cell too), tail n.
static SerH take_fresh_series(uint32_t n) {
  if (arg_cache_len) {
    SerH h = arg_cache[arg_cache_len - 1];
    SeriesNode* s = SER(h);
    if ((uint64_t)(n + 1) * sizeof(Cell) <= s->allocated) {
      arg_cache_len--;
      s->flags &= (uint8_t)~SF_ARG_CACHED;
      s->tail = n;
      return h;
    }
  }
  SerH h = make_block(nullptr, n);
  SER(h)->tail = n;
  return h;
}

// A recursive call's end: the running call's values, put aside below its
// entry, back into the context.
static inline void restore_saved_values(CtxH ctx, const Cell* saved, uint32_t n) {
  Cell* cv = BLK_HEAD(CTX(ctx)->values);
  for (uint32_t i = 0; i < n; i++) copy_cell_words(cv + i, saved + i);
}

void unwind_call_frames(uint32_t depth) { unwind_call_frames(depth, false); }

void unwind_call_frames(uint32_t depth, bool raised) {
  SerH s = call_frames();
  while (SER_TAIL(s) > depth) {
    uint32_t t = SER_TAIL(s) - 1;
    Cell e = *BLK_AT(s, t);
    SER(s)->tail = t;
    set_end(BLK_AT(s, t));
    if (e.type == T_FUNCTION) {
      CtxH fctx = VAL_FUNC_ARGS(&e);
      if (e.spare == CALL_FIRST) {
        CTX(fctx)->flags &= ~CTXF_BUSY;
        // A call that returns leaves its last values readable in its
        // context; one an error ends lets go of them, or what it was
        // working on (a series that grew until memory ran out) would stay
        // alive until the function's next call.
        if (raised) fill_none(BLK_HEAD(CTX(fctx)->values), CTX_LEN(fctx));
      } else if (e.spare == CALL_SAVED) {
        t -= e.lflags;
        restore_saved_values(fctx, (const Cell*)SER(s)->data + t, e.lflags);
        SER(s)->tail = t;
        set_end(BLK_AT(s, t));
      }
      continue;
    }
    CtxH ctx = e.w1;
    if (!ctx || e.type != T_OBJECT) continue;
    if (e.w3 & CFR_SAVED) {
      t -= e.w2;
      restore_saved_values(ctx, (const Cell*)SER(s)->data + t, e.w2);
      SER(s)->tail = t;
      set_end(BLK_AT(s, t));
    } else if (e.w3 & CFR_DISPLACED) {
      SerH fresh = CTX(ctx)->values;
      CTX(ctx)->values = e.w2;
      if ((e.w3 & CFR_FREE_FRESH) && fresh && fresh != e.w2) release_fresh_series(fresh);
      if (e.w3 & CFR_CLEAR_BUSY) CTX(ctx)->flags &= ~CTXF_BUSY;
    } else {
      CTX(ctx)->flags &= ~CTXF_BUSY;
    }
  }
}

// The common ends of a function call, its cell, the values it put aside
// and its entry: a first call only clears the busy flag; a recursive one
// copies the running call's values back.  Anything else takes the full
// unwind.
static inline void pop_call_frames(uint32_t depth) {
  SeriesNode* n = frames_node;
  uint32_t t = n->tail;
  if (t <= depth) return;
  Cell* e = (Cell*)n->data + t - 1;
  if (e->type == T_FUNCTION) {
    if (e->spare == CALL_FIRST && t == depth + 1) {
      CTX(VAL_FUNC_ARGS(e))->flags &= ~CTXF_BUSY;
      n->tail = depth;
      set_end(e);
      return;
    }
    if (e->spare == CALL_SAVED && t == depth + 1 + e->lflags) {
      restore_saved_values(VAL_FUNC_ARGS(e), (Cell*)n->data + depth, e->lflags);
      n->tail = depth;
      set_end((Cell*)n->data + depth);
      return;
    }
  }
  unwind_call_frames(depth);
}

// Pops this call's entries and restores the running function's word however
// the call ends, normally or by an exception passing through (the normal
// ends pop the entries themselves, so any left here are being unwound).
// (The trace depth needs no keeping here: each traced call puts back its
// own, and a catch point puts back the one it saved.)
struct CallGuard {
  uint32_t depth;
  Cell func_word;
  CallGuard() : depth(frames_depth()), func_word(ev.func_word) {}
  ~CallGuard() {
    if (frames_depth() > depth) unwind_call_frames(depth, true);
    ev.func_word = func_word;
  }
};

// ---- hooks of other subsystems ---------------------------------------------

Cell* call_routine(const Cell* routine, Pos* pos, const Cell* word) {
  if (!hooks.call_routine) raise_error(ERR_NOT_OPEN_LIB);
  return hooks.call_routine(routine, pos, word);
}
Cell* make_routine_value(const Cell* spec, const Cell* library, const Cell* name) {
  if (!hooks.make_routine_value) raise_cannot_use(T_ROUTINE, A_MAKE);
  return hooks.make_routine_value(spec, library, name);
}
Cell* make_struct_value(const Cell* spec, const Cell* data) {
  if (!hooks.make_struct_value) raise_cannot_use(T_STRUCT, A_MAKE);
  return hooks.make_struct_value(spec, data);
}

[[gnu::always_inline]] static inline void count_down_checks() {
  if (--ev.stack_countdown <= 0) {
    ev.stack_countdown = 10;
    // check_c_stack's own compare, inline: within the limit it only clears
    // the overflow mark, so the next overflow raises again.
    uintptr_t sp = stack_position();
    if (sp - call_stack_window.step_floor <= call_stack_window.step_span) ev.stack_overflowed = false;
    else check_c_stack();
    if (--ev.escape_countdown <= 0) {
      ev.escape_countdown = 100;
      poll_escape();
    }
  }
}

// ---- argument gathering ----------------------------------------------------

static inline bool is_op_word(const Cell* c) {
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
static inline bool integer_infix(Cell* out, int action, int32_t a, int32_t b) {
  int32_t r;
  switch (action) {
    case A_ADD: if (__builtin_add_overflow(a, b, &r)) return false; break;
    case A_SUBTRACT: if (__builtin_sub_overflow(a, b, &r)) return false; break;
    case A_MULTIPLY: if (__builtin_mul_overflow(a, b, &r)) return false; break;
    case A_REMAINDER: if (b == 0 || b == -1) return false; r = a % b; break;
    case A_SAMEQ: case A_EQUALQ: case A_STRICT_EQUALQ: set_logic(out, a == b); return true;
    case A_NOT_EQUALQ: case A_STRICT_NOT_EQUALQ: set_logic(out, a != b); return true;
    case A_GREATERQ: set_logic(out, a > b); return true;
    case A_LESSERQ: set_logic(out, a < b); return true;
    case A_GREATER_OR_EQUALQ: set_logic(out, a >= b); return true;
    case A_LESSER_OR_EQUALQ: set_logic(out, a <= b); return true;
    default: return false;
  }
  set_integer(out, r);
  return true;
}

// Decimal arithmetic and comparison with a decimal on the left and a
// decimal or integer on the right, as decimal!'s handler answers them (the
// comparisons with its near-equality); a result that is not finite answers
// false and the ordinary path raises the overflow.
static inline bool decimal_infix(Cell* out, int action, double x, double y) {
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
static inline bool scalar_infix(Cell* out, int action, const Cell* a, const Cell* b) {
  if (a->type == T_INTEGER) {
    return b->type == T_INTEGER && integer_infix(out, action, VAL_INT(a), VAL_INT(b));
  }
  if (a->type == T_DECIMAL) {
    if (b->type == T_DECIMAL) return decimal_infix(out, action, get_double(a), get_double(b));
    if (b->type == T_INTEGER) return decimal_infix(out, action, get_double(a), (double)VAL_INT(b));
  }
  return false;
}

// The value a literal or a bound word holding plain data stands for
// (what fetch_simple takes), or that of a get-word (any value but unset
// and errors, which raise or pass on), or null.
[[gnu::always_inline]] static inline const Cell* plain_value(const Cell* c) {
  if (c->type == T_WORD) {
    if (c->flags & CF_UNBOUND) return nullptr;
    const Cell* v = CTX_VALUE(VAL_WORD_CTX(c), VAL_WORD_INDEX(c));
    uint8_t t = v->type;
    if ((t < T_NONE && t != T_DATATYPE) || t == T_LIT_PATH) return nullptr;
    return v;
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

// One whole expression of plain values and ops on plain numbers (`n`,
// `n - 1`, `x + i // 7`), answered into out without an evaluation step:
// the same result and counts the steps would give, and no error is
// possible on the way.  Anything else answers false having consumed and
// counted nothing (the ops are pure, so the steps may redo the work).
[[gnu::noinline]] static bool fetch_infix_chain_any(Pos& pos, Cell* out, const Cell* data, uint32_t k,
                                                    uint32_t tail, const Cell* v) {
  Cell left = *v;
  uint32_t ops = 0;
  do {
    const Cell* w = data + k;
    if ((w->flags & CF_UNBOUND) || k + 1 >= tail) return false;
    const Cell* op = CTX_VALUE(VAL_WORD_CTX(w), VAL_WORD_INDEX(w));
    if (op->type != T_OP) return false;
    const Cell* right = plain_value(data + k + 1);
    if (!right || !scalar_infix(&left, (int)op->w3, &left, right)) return false;
    ops++;
    k += 2;
  } while (k < tail && is_op_word(data + k));
  *out = left;
  pos.idx = k;
  ev.evals += 1 + ops;
  ev.calls += ops;
  return true;
}

// The usual chains, a first value that is an integer (`n - 1`, `n < 2`,
// `x + i // 7`), in a routine that calls nothing and keeps few values, so
// it saves few registers.  Such a chain is taken only while every operand
// is an integer and only its last op may answer a logic, as the routine
// above would take it; a decimal first value goes there.
[[gnu::noinline]] static bool fetch_infix_chain(Pos& pos, Cell* out, const Cell* data, uint32_t k,
                                                uint32_t tail, const Cell* v) {
  if (v->type != T_INTEGER) return fetch_infix_chain_any(pos, out, data, k, tail, v);
  // Pointers rather than indexes, and the right side read as an integer
  // only (a literal, or a word or get-word holding one: what plain_value
  // would answer and the chain would then take), so the loop keeps fewer
  // values.  last: the block's last cell (an op needs one after it).
  int32_t acc = VAL_INT(v);
  const Cell* w = data + k;
  const Cell* last = data + tail - 1;
  for (;;) {
    if ((w->flags & CF_UNBOUND) || w >= last) return false;
    const Cell* op = CTX_VALUE(VAL_WORD_CTX(w), VAL_WORD_INDEX(w));
    if (op->type != T_OP) return false;
    const Cell* right = w + 1;
    if (right->type != T_INTEGER) {
      if ((right->type != T_WORD && right->type != T_GET_WORD) || (right->flags & CF_UNBOUND)) return false;
      right = CTX_VALUE(VAL_WORD_CTX(right), VAL_WORD_INDEX(right));
      if (right->type != T_INTEGER) return false;
    }
    if (w + 1 < last && is_op_word(w + 2)) {
      // More ops follow: only an integer result can take them.
      Cell r;
      if (!integer_infix(&r, (int)op->w3, acc, VAL_INT(right)) || r.type != T_INTEGER) return false;
      acc = VAL_INT(&r);
      w += 2;
      continue;
    }
    if (!integer_infix(out, (int)op->w3, acc, VAL_INT(right))) return false;
    uint32_t at = (uint32_t)(w - data);
    uint32_t ops = (at - k) / 2 + 1;
    pos.idx = at + 2;
    ev.evals += 1 + ops;
    ev.calls += ops;
    return true;
  }
}

[[gnu::always_inline]] static inline bool fetch_expr(Pos& pos, Cell* out) {
  SeriesNode* s = SER(pos.ser);
  uint32_t i = pos.idx, tail = s->tail;
  if (i >= tail || ev.trace) return false;
  const Cell* data = (const Cell*)s->data;
  const Cell* v = plain_value(data + i);
  if (!v) return false;
  uint32_t k = i + 1;
  if (k < tail && is_op_word(data + k)) return fetch_infix_chain(pos, out, data, k, tail, v);
  *out = *v;
  pos.idx = k;
  ev.evals++;
  return true;
}

// What fetch_step found: the step taken; a step to evaluate; or a word
// holding a function, native or action, not traced (word_call_step).
enum StepFetch : int { STEP_TAKEN = 1, STEP_EVALUATE = 0, STEP_WORD_CALL = 2 };

// A step of a block taken as fetch_expr takes an expression, and also a
// set-word followed by such an expression (`x: x + 1`) as the set-word's
// step would do it: the same value set, result and counts.  A protected
// word and anything fetch_expr declines answer STEP_EVALUATE with nothing
// consumed, and the ordinary step raises or evaluates.  A word whose value
// it has read to be a function kind it names, so the step need not classify
// the cell again.
[[gnu::always_inline]] static inline int fetch_step(Pos& pos, Cell* out) {
  SeriesNode* s = SER(pos.ser);
  uint32_t i = pos.idx, tail = s->tail;
  if (i >= tail || ev.trace) return STEP_EVALUATE;
  const Cell* data = (const Cell*)s->data;
  const Cell* c = data + i;
  if (c->type == T_SET_WORD) {
    if (c->flags & CF_UNBOUND) return STEP_EVALUATE;
    CtxH ctx = VAL_WORD_CTX(c);
    uint32_t slot = VAL_WORD_INDEX(c);
    if (CTX_KEY(ctx, slot)->lflags & LF_PROTECTED) return STEP_EVALUATE;
    Pos q{pos.ser, i + 1};
    if (!fetch_expr(q, out)) return STEP_EVALUATE;
    Cell* v = CTX_VALUE(ctx, slot);
    *v = *out;
    v->flags &= (uint8_t)~CF_UNCHANGED;
    ev.evals++;
    pos.idx = q.idx;
    return STEP_TAKEN;
  }
  const Cell* v;
  if (c->type == T_WORD) {
    if (c->flags & CF_UNBOUND) return STEP_EVALUATE;
    v = CTX_VALUE(VAL_WORD_CTX(c), VAL_WORD_INDEX(c));
    uint8_t t = v->type;
    if (t == T_FUNCTION || t == T_NATIVE || t == T_ACTION)
      return ev.trace_functions ? STEP_EVALUATE : STEP_WORD_CALL;
    if ((t < T_NONE && t != T_DATATYPE) || t == T_LIT_PATH) return STEP_EVALUATE;
  } else {
    v = plain_value(c);
    if (!v) return STEP_EVALUATE;
  }
  uint32_t k = i + 1;
  if (k < tail && is_op_word(data + k)) return fetch_infix_chain(pos, out, data, k, tail, v);
  *out = *v;
  pos.idx = k;
  ev.evals++;
  return STEP_TAKEN;
}

// Most arguments are a literal or a word holding plain data with no
// operator after it: those are taken here without a full evaluation step.
// Anything else (and everything while tracing) answers false.
static inline bool fetch_simple(Pos& pos, Cell* out, bool no_infix) {
  SeriesNode* s = SER(pos.ser);
  uint32_t i = pos.idx;
  if (i >= s->tail || ev.trace) return false;
  const Cell* c = (const Cell*)s->data + i;
  if (!no_infix && i + 1 < s->tail && is_op_word(c + 1)) return false;
  if (c->type == T_WORD) {
    if (c->flags & CF_UNBOUND) return false;
    const Cell* v = CTX_VALUE(VAL_WORD_CTX(c), VAL_WORD_INDEX(c));
    uint8_t t = v->type;
    if (t < T_NONE && t != T_DATATYPE) return false;   // unset, errors, functions, contexts
    if (t == T_LIT_WORD || t == T_LIT_PATH) return false;
    *out = *v;
  } else {
    uint8_t t = c->type;
    if (t < T_NONE || t >= T_MAX || t == T_PAREN || is_path_kind(t)) return false;
    *out = *c;
  }
  pos.idx = i + 1;
  ev.evals++;
  return true;
}

static inline bool datatype_cell_accepts(const Cell* c, uint8_t t) {
  if (is_typeset((int)c->w1)) return t >= c->w2 && t <= c->w3;
  return c->w1 == t;
}

[[gnu::noinline]] static bool type_cells_accept(const Cell* c, uint8_t t) {
  for (; c->type != T_END; c++)
    if (c->type == T_DATATYPE && datatype_cell_accepts(c, t)) return true;
  return false;
}

// Inline for the usual case, a type block whose first cell accepts.
[[gnu::always_inline]] static inline bool type_block_accepts(const Cell* types, uint8_t t) {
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
[[gnu::noinline]] static const Cell* key_types_moved(SerH spec, const Cell* key) {
  uint32_t tail = SER_TAIL(spec);
  for (uint32_t i = 0; i + 1 < tail; i++) {
    const Cell* c = BLK_AT(spec, i);
    if (c->type == key->type && VAL_CANON(c) == key->w3 && c[1].type == T_BLOCK) return c + 1;
  }
  return nullptr;
}

[[gnu::always_inline]] static inline const Cell* key_types(const Cell* func, const Cell* key) {
  SerH spec = VAL_FUNC_SPEC(func);
  const SeriesNode* s = SER(spec);
  uint32_t at = key->w2;
  if (at < s->tail) {
    const Cell* c = (const Cell*)s->data + at;
    if (c->type == T_BLOCK && c[-1].w1 == key->w1 && c[-1].type == key->type) return c;
  }
  return key_types_moved(spec, key);
}

// end_ok: an unevaluated argument met the end of the block (it gets unset);
// missing: an evaluated argument found nothing left to evaluate.  No
// clone with its arguments split: that one took a seventh on the stack,
// and every routine gathering arguments then kept a frame pointer.
// (Clang, which builds the fuzz targets, makes no such clones and has no
// noipa.)
#if defined(__clang__)
#define NO_CLONES [[gnu::noinline]]
#else
#define NO_CLONES [[gnu::noipa]]
#endif
NO_CLONES static void check_arg_slow(const Cell* func, const Cell* key, const Cell* arg,
                          const Cell* fword, bool end_ok, bool missing) {
  if (key->w2) {
    const Cell* types = key_types(func, key);
    if (types && type_block_accepts(types, arg->type)) return;
    Cell argword;
    init_word(&argword, VAL_SYM(key));
    if (missing) raise_error_args(ERR_NO_ARG, fword, &argword);
    Cell tb;
    if (types) {
      tb = *types;
    } else {
      set_series(&tb, T_BLOCK, make_block(nullptr, 0));
      save_value(&tb);
    }
    raise_expect_arg(ERR_EXPECT_ARG, fword, &argword, &tb);
  }
  if (arg->type == T_UNSET || arg->type == T_END) {
    if (end_ok) return;
    Cell argword;
    init_word(&argword, VAL_SYM(key));
    raise_error_args(ERR_NO_ARG, fword, &argword);
  }
  if (arg->type == T_ERROR) throw_to_catch(arg);
}

// The passing cases inline: an accepted type, or no type block and a value
// that is not unset, end or an error.
[[gnu::always_inline]] static inline void check_arg(const Cell* func, const Cell* key, const Cell* arg, const Cell* fword,
                             bool end_ok, bool missing) {
  if (key->w2) {
    const Cell* types = key_types(func, key);
    if (types && type_block_accepts(types, arg->type)) return;
  } else if (arg->type > T_ERROR) {
    return;
  }
  check_arg_slow(func, key, arg, fword, end_ok, missing);
}

// An argument whose key is a lit-word or get-word: taken as written.
// end_ok: the block ended there (the argument gets unset).
[[gnu::noinline]] static void take_quoted_arg(const Cell* key, Cell* arg, Pos& pos, bool* end_ok) {
  switch (key->type) {
    case T_LIT_WORD:
      if (pos_at_end(pos)) {
        set_unset(arg);
        *end_ok = true;
      } else {
        const Cell* v = pos_cell(pos);
        pos.idx++;
        if (v->type == T_GET_WORD) *arg = *get_word_value(v);
        else *arg = *v;
      }
      break;
    case T_GET_WORD:
      if (pos_at_end(pos)) {
        set_unset(arg);
        *end_ok = true;
      } else {
        const Cell* v = pos_cell(pos);
        pos.idx++;
        if (v->type == T_WORD && word_is_bound(v)) *arg = *get_word_value_unset_ok(v);
        else *arg = *v;
      }
      break;
    default:
      raise_error_arg(ERR_INVALID_ARG, key);
  }
}

// The arguments from key i up to the next refinement (or the end).
// Answers a break/return/throw met on the way.
[[gnu::always_inline]] static inline Cell* gather_run(const Cell* func, const Cell* keys, uint32_t n, Cell* vals, Pos& pos,
                               const Cell* fword, const Pos& call_pos, uint32_t i) {
  for (; i < n; i++) {
    const Cell* key = keys + i;
    if (key->type == T_REFINEMENT) break;
    Cell* arg = vals + i;
    bool end_ok = false, missing = false;
    if (key->type == T_WORD) {
      // A plain expression leaves the call position alone and throws nothing.
      if (fetch_expr(pos, arg)) {
        check_arg(func, key, arg, fword, false, false);
        continue;
      }
      missing = pos_at_end(pos);
      *arg = *do_next_value(pos, false);
    } else {
      take_quoted_arg(key, arg, pos, &end_ok);
    }
    ev.pos = call_pos;
    if (is_throw_value(arg)) return arg;
    check_arg(func, key, arg, fword, end_ok, missing);
  }
  return nullptr;
}

// The refinements of a path, in the order given: each sets its flag and
// gathers its own arguments, wherever it is in the spec.
[[gnu::noinline]] static Cell* gather_refinements(const Cell* func, const Cell* keys, uint32_t n, Cell* vals,
                                                  Pos& pos, const Cell* fword, const Cell* refs,
                                                  const Pos& call_pos) {
  for (; refs->type != T_END; refs++) {
    uint32_t j = n;
    if (is_word_kind(refs->type)) {
      Sym want = canonical_of(VAL_SYM(refs));
      for (j = 0; j < n; j++)
        if (keys[j].type == T_REFINEMENT && keys[j].w3 == want) break;
    }
    if (j >= n) {
      Cell r = *refs;
      raise_error_args(ERR_NO_REFINE, fword, &r);
    }
    set_logic(vals + j, true);
    if (Cell* thrown = gather_run(func, keys, n, vals, pos, fword, call_pos, j + 1)) return thrown;
  }
  return nullptr;
}

// first: the arguments before it are in vals already.
static Cell* gather_args(const Cell* func, Cell* vals, Pos& pos, const Cell* fword,
                         const Cell* refs, const Pos& call_pos, uint32_t first = 0) {
  CtxH ctx = VAL_FUNC_ARGS(func);
  const Cell* keys = BLK_HEAD(CTX_KEYS(ctx));
  uint32_t n = CTX_LEN(ctx);
  if (Cell* thrown = gather_run(func, keys, n, vals, pos, fword, call_pos, first)) return thrown;
  if (!refs || refs->type == T_END) return nullptr;
  return gather_refinements(func, keys, n, vals, pos, fword, refs, call_pos);
}

// The leading arguments that are plain expressions (a literal, a word
// holding data, `n - 1`), taken inline since most function calls have only
// such arguments (those of natives are more often calls); answers how many.  The rest, and refinements, go through
// gather_args from there.
static inline uint32_t gather_plain(const Cell* func, const Cell* keys, uint32_t n, Cell* vals, Pos& pos,
                                    const Cell* fword) {
  // ev.pos is still the call's position: a plain expression evaluates
  // nothing that would move it.
  uint32_t i = 0;
  for (; i < n; i++) {
    const Cell* key = keys + i;
    if (key->type != T_WORD || !fetch_expr(pos, vals + i)) break;
    check_arg(func, key, vals + i, fword, false, false);
  }
  return i;
}

// gather_plain, then gather_args for whatever is left.
static inline Cell* gather_all(const Cell* func, CtxH ctx, uint32_t n, Cell* vals, Pos& pos, const Cell* fword,
                               const Cell* refs, const Pos& call_pos) {
  const Cell* keys = BLK_HEAD(CTX_KEYS(ctx));
  uint32_t done = gather_plain(func, keys, n, vals, pos, fword);
  if (refs || (done < n && keys[done].type != T_REFINEMENT))
    return gather_args(func, vals, pos, fword, refs, call_pos, done);
  return nullptr;
}

// ---- calls -------------------------------------------------------------------

static bool throw_or_unset(const Cell* v) {
  return v->type == T_UNSET || v->type == T_END || v->type == T_ERROR;
}

// A type test: the datatype number is the integer in the action's spec.
static Cell* answer_type_test(const Cell* func, const Cell* arg) {
  for (const Cell* c = BLK_HEAD(VAL_FUNC_SPEC(func)); c->type != T_END; c++) {
    if (c->type != T_INTEGER) continue;
    int dt = VAL_INT(c);
    if (arg->type == dt) return TRUE_CELL;
    if (is_typeset(dt)) {
      TypesetRange r = typeset_range(dt);
      return result_logic(arg->type >= r.lo && arg->type <= r.hi);
    }
    return FALSE_CELL;
  }
  return FALSE_CELL;
}

// make function!/routine!/struct! read more code than their two arguments.
static Cell* make_with_more_code(Cell* frame, uint32_t extra, Pos& pos) {
  uint32_t dt = frame[0].w1;
  Cell* more = frame + extra;
  *more = *do_next_value(pos, false);
  if (is_throw_value(more)) return set_result(more);
  if (dt == T_FUNCTION) {
    if (more->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, more);
    make_function(RESULT_CELL, &frame[1], more, 0);
    return RESULT_CELL;
  }
  if (dt == T_ROUTINE) {
    more[1] = *do_next_value(pos, false);
    if (is_throw_value(more + 1)) return set_result(more + 1);
    return set_result(make_routine_value(&frame[1], more, more + 1));
  }
  return set_result(make_struct_value(&frame[1], more));
}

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

// Runs a native, action or op on its filled frame.
[[gnu::always_inline]] static inline Cell* run_native_or_action(const Cell* func, Cell* frame, Pos* pos) {
#if TOVRA_CHECKS
  NativeBalance balance;
#endif
  if (func->type == T_NATIVE) {
    NativeFn fn = native_routine(func->w3);
    if (!fn) raise_error(ERR_BAD_INTERNAL);
    return set_result(fn(frame, pos));
  }
  int action = (int)func->w3;
  if (action == 0) return set_result(answer_type_test(func, &frame[0]));
  return set_result(type_action_table[frame[0].type](frame, action));
}

// `head` and `tail`, the moves most base-library functions make: the one
// argument taken as gather_run takes it, then a string's, block's or hash's index
// moved at once, with no frame and no dispatch (the same move the series
// handler makes).  Any other value runs the action on a frame as usual.
[[gnu::noinline]] static Cell* call_index_move(const Cell* func, Pos& pos, const Cell* fword, const Pos& call_pos) {
  const Cell* key = BLK_HEAD(CTX_KEYS(VAL_FUNC_ARGS(func)));
  Cell arg;
  bool missing = false;
  if (!fetch_expr(pos, &arg)) {
    missing = pos_at_end(pos);
    arg = *do_next_value(pos, false);
    ev.pos = call_pos;
    if (is_throw_value(&arg)) return set_result(&arg);
  }
  check_arg(func, key, &arg, fword, false, missing);
  if (moves_by_index(arg.type)) {
    arg.w2 = func->w3 == A_HEAD ? 0 : VAL_TAIL(&arg);
    return set_result(&arg);
  }
  DataMark mark;
  Cell* frame = push_frame(1, false);
  frame[0] = arg;
  return run_native_or_action(func, frame, &pos);
}

// The actions call_index_move takes, while their spec has the one plain
// argument it assumes.
static inline bool is_index_move(const Cell* func) {
  if (func->type != T_ACTION || (func->w3 != A_HEAD && func->w3 != A_TAIL)) return false;
  CtxH ctx = VAL_FUNC_ARGS(func);
  return CTX_LEN(ctx) == 1 && BLK_HEAD(CTX_KEYS(ctx))->type == T_WORD;
}

// Written into do_next_value, where most native and action calls start.
[[gnu::always_inline]] static inline Cell* call_native_inline(const Cell* func, Pos& pos, const Cell* fword,
                                                              const Cell* refs, const Pos& call_pos) {
  if (!refs && is_index_move(func)) return call_index_move(func, pos, fword, call_pos);
  uint32_t n = CTX_LEN(VAL_FUNC_ARGS(func));
  DataMark mark;
  // make keeps the extra values of make function! and friends in two spare
  // cells, visible to the collector; no other call needs them filled.
  bool is_make = func->type != T_NATIVE && func->w3 == A_MAKE;
  Cell* frame = push_frame(is_make ? n + 2 : n);
  CtxH ctx = VAL_FUNC_ARGS(func);
  if (Cell* thrown = gather_run(func, BLK_HEAD(CTX_KEYS(ctx)), n, frame, pos, fword, call_pos, 0))
    return set_result(thrown);
  if (refs && refs->type != T_END) {
    if (Cell* thrown = gather_refinements(func, BLK_HEAD(CTX_KEYS(ctx)), n, frame, pos, fword, refs, call_pos))
      return set_result(thrown);
  }
  if (is_make && frame[0].type == T_DATATYPE &&
      (frame[0].w1 == T_FUNCTION || frame[0].w1 == T_ROUTINE || frame[0].w1 == T_STRUCT))
    return make_with_more_code(frame, n, pos);
  return run_native_or_action(func, frame, &pos);
}

// The same out of line, for the rarer callers.
[[gnu::noinline]] static Cell* call_native_or_action(const Cell* func, Pos& pos, const Cell* fword,
                                                     const Cell* refs, const Pos& call_pos) {
  return call_native_inline(func, pos, fword, refs, call_pos);
}

static inline Cell* do_block_inline(SerH blk, uint32_t index, bool count_checks, bool forms = false);

// ---- shortcut natives ------------------------------------------------------
// if, either, unless and not are called on every pass of most loops and
// recursions.  Called through a word (no refinements), untraced, they take
// their condition as gather_args would and, when the block arguments are
// literal blocks with no op after them (what fetch_simple would take), run
// the chosen block at once: no frame, no native dispatch.  Anything else
// goes on through the ordinary path from the second argument.  The routine
// (payload word 3) identifies the native; its key layout is checked once
// for its argument context, and the block arguments' type blocks again only
// after the spec or one of them changed (shortcut_checks).
static inline uint8_t native_shortcut(uint32_t routine) {
  return routine < native_shortcuts.size() ? native_shortcuts[routine] : (uint8_t)SC_NONE;
}

// The layout the shortcut assumes: a plain condition word, then plain
// words for the blocks; `if` may have its /else after them.
[[gnu::noinline]] static bool shortcut_layout_fits(uint8_t kind, CtxH ctx, uint32_t blocks) {
  uint32_t n = CTX_LEN(ctx);
  const Cell* keys = BLK_HEAD(CTX_KEYS(ctx));
  if (n < blocks + 1 || keys[0].type != T_WORD || keys[0].w2 != 0 ||
      (n > blocks + 1 && (kind != SC_IF || keys[blocks + 1].type != T_REFINEMENT)))
    return false;
  for (uint32_t k = 1; k <= blocks; k++)
    if (keys[k].type != T_WORD) return false;
  return true;
}

// The type blocks of the block arguments checked again and, when they take
// a block!, their stamps noted.
[[gnu::noinline]] static bool shortcut_blocks_check(ShortcutCheck& sc, const Cell* func, const Cell* keys,
                                                    uint32_t blocks) {
  SerH spec = VAL_FUNC_SPEC(func);
  sc.blocks_ok = false;
  sc.spec_stamp = SER(spec)->stamp;
  for (uint32_t k = 0; k < 2; k++) {
    sc.types[k] = 0;
    if (k >= blocks || !keys[k + 1].w2) continue;
    const Cell* types = key_types(func, keys + k + 1);
    if (!types || !type_block_accepts(types, T_BLOCK)) return false;
    sc.types[k] = VAL_SERIES(types);
    sc.types_stamp[k] = SER(sc.types[k])->stamp;
  }
  sc.blocks_ok = true;
  return true;
}

[[gnu::always_inline]] static inline bool shortcut_blocks_typed(ShortcutCheck& sc, const Cell* func, const Cell* keys, uint32_t blocks) {
  if (sc.blocks_ok && SER(VAL_FUNC_SPEC(func))->stamp == sc.spec_stamp &&
      (!sc.types[0] || SER(sc.types[0])->stamp == sc.types_stamp[0]) &&
      (!sc.types[1] || SER(sc.types[1])->stamp == sc.types_stamp[1]))
    return true;
  return shortcut_blocks_check(sc, func, keys, blocks);
}

__attribute__((noinline)) static Cell* call_shortcut(uint8_t kind, const Cell* func, Pos& pos, const Cell* fword,
                           const Pos& call_pos) {
  CtxH ctx = VAL_FUNC_ARGS(func);
  uint32_t blocks = kind == SC_EITHER ? 2u : kind == SC_NOT ? 0u : 1u;
  if (shortcut_checks[func->w3].ctx != ctx) {
    if (!shortcut_layout_fits(kind, ctx, blocks)) return call_native_or_action(func, pos, fword, nullptr, call_pos);
    shortcut_checks[func->w3] = ShortcutCheck{ctx, false, 0, {0, 0}, {0, 0}};
  }
  const Cell* keys = BLK_HEAD(CTX_KEYS(ctx));

  Cell cond;
  if (!fetch_expr(pos, &cond)) {
    bool missing = pos_at_end(pos);
    cond = *do_next_value(pos, false);
    ev.pos = call_pos;
    if (is_throw_value(&cond)) return set_result(&cond);
    check_arg(func, keys, &cond, fword, false, missing);
  }
  bool truth = is_true(&cond);
  if (kind == SC_NOT) return set_result(result_logic(!truth));

  SeriesNode* s = SER(pos.ser);
  uint32_t i = pos.idx;
  const Cell* c = (const Cell*)s->data + i;
  bool literal = !ev.trace && i + blocks <= s->tail && c[0].type == T_BLOCK &&
                 (blocks < 2 || c[1].type == T_BLOCK) &&
                 (i + blocks >= s->tail || !is_op_word(c + blocks));
  // Read again: the condition may have run code that defined natives.
  if (literal && !shortcut_blocks_typed(shortcut_checks[func->w3], func, keys, blocks)) literal = false;
  if (!literal) {
    DataMark mark;
    Cell* frame = push_frame(CTX_LEN(ctx) + 2);
    frame[0] = cond;
    if (Cell* thrown = gather_args(func, frame, pos, fword, nullptr, call_pos, 1)) return set_result(thrown);
    return run_native_or_action(func, frame, &pos);
  }
  pos.idx = i + blocks;
  ev.evals += blocks;
  const Cell* chosen;
  switch (kind) {
    case SC_EITHER: chosen = truth ? c : c + 1; break;
    case SC_IF: chosen = truth ? c : nullptr; break;
    default: chosen = truth ? nullptr : c; break;
  }
  if (!chosen) return set_result(NONE_CELL);
  return do_block_inline(VAL_SERIES(chosen), VAL_INDEX(chosen), false);
}

// The attribute block: the spec's first value, or its second after a
// documentation string.
static bool function_has_attribute(const Cell* func, Sym canon) {
  const Cell* c = BLK_HEAD(VAL_FUNC_SPEC(func));
  if (is_any_string(c->type)) c++;
  if (c->type != T_BLOCK) return false;
  for (const Cell* a = VAL_BLK(c); a->type != T_END; a++)
    if (is_word_kind(a->type) && canonical_of(VAL_SYM(a)) == canon) return true;
  return false;
}

static Cell* resolve_function_exit(const Cell* func, const Pos& call_pos) {
  // Interned on first use: boot interns the datatype words before anything.
  if (!sym_catch) {
    sym_catch = canonical_of(intern_word("catch"));
    sym_throw = canonical_of(intern_word("throw"));
  }
  Cell* thrown = RESULT_CELL;
  int code = VAL_ERR_CODE(thrown);
  Cell* arg1 = error_field(thrown, ERRF_ARG1);
  if (arg1 && arg1->type == T_ERROR && function_has_attribute(func, sym_catch)) {
    Cell err = *arg1;
    set_error_near(&err, call_pos.ser ? &call_pos : nullptr);
    throw_to_catch(&err);
  }
  if (code == ERR_NO_FUNCTION && !function_has_attribute(func, sym_throw)) {
    if (arg1) *RESULT_CELL = *arg1;
    else set_unset(RESULT_CELL);
  }
  return RESULT_CELL;
}

// A recursive call's arguments, gathered in vals (on the data stack): the
// running call's values go onto the call-frame stack, above the function's
// cell, with the entry that says so, and the new ones into the context.
// Only the first `given` cells of vals are given; the rest become none.
// The function's cell goes on top as the entry (its spec and body were
// kept alive until now by whatever held the function: no code has run
// since, or it is in vals' frame).
static inline void install_recursive_values(const Cell* func, CtxH ctx, const Cell* vals, uint32_t given,
                                            uint32_t n) {
  SeriesNode* f = frames_node;
  uint32_t at = f->tail;
  ASSERT((uint64_t)(at + n + 3) * sizeof(Cell) <= f->allocated, "a call's frame room stays reserved");
  Cell* saved = (Cell*)f->data + at;
  Cell* cv = BLK_HEAD(CTX(ctx)->values);
  uint32_t i = 0;
  for (; i < given; i++) {
    copy_cell_words(saved + i, cv + i);
    copy_cell_words(cv + i, vals + i);
  }
  if (i < n) {
    for (; i < n; i++) copy_cell_words(saved + i, cv + i);
    fill_none(cv + given, n - given);
  }
  Cell* e = saved + n;
  if (n < CALL_SAVED_MAX) {
    copy_cell_words(e, func);
    e->lflags = (uint8_t)n;
    e->spare = CALL_SAVED;
  } else {
    set_cell(e, T_OBJECT, ctx, n, CFR_SAVED);
    copy_cell_words(++e, func);
    e->spare = 0;
  }
  set_end(e + 1);
  f->tail = (uint32_t)(e + 1 - (Cell*)f->data);
}

// A recursive call's arguments.  Leading plain ones (nearly all) go into
// a local array first: taking them runs no code and cannot collect, so
// nothing need see them there, and when they are all there is, nothing is
// pushed on the data stack.  The rest, and refinements, are gathered on
// the data stack (the collector sees it) after them.
enum : uint32_t { RECURSIVE_LOCAL_ARGS = 4 };
static inline Cell* gather_recursive(const Cell* func, CtxH ctx, uint32_t n, Pos& pos, const Cell* fword,
                                     const Cell* refs, const Pos& call_pos) {
  const Cell* keys = BLK_HEAD(CTX_KEYS(ctx));
  Cell local[RECURSIVE_LOCAL_ARGS];
  uint32_t done = 0;
  if (n <= RECURSIVE_LOCAL_ARGS) {
    done = gather_plain(func, keys, n, local, pos, fword);
    if (!refs && (done == n || keys[done].type == T_REFINEMENT)) {
      install_recursive_values(func, ctx, local, done, n);
      return nullptr;
    }
  }
  // The function's cell above the arguments keeps it alive while they
  // run code.
  DataMark mark;
  Cell* vals = push_frame(n + 1);
  copy_cell_words(vals + n, func);
  for (uint32_t i = 0; i < done; i++) copy_cell_words(vals + i, local + i);
  // A throw met on the way is in the frame, which goes when this returns.
  if (Cell* thrown = gather_args(func, vals, pos, fword, refs, call_pos, done)) return set_result(thrown);
  install_recursive_values(func, ctx, vals, n, n);
  return nullptr;
}

// A recursive call (the context is busy) gathers its arguments on the data
// stack while the running call's values are still installed, since the
// argument expressions are the caller's code and read the caller's words;
// only then are the running values put aside above the function's cell and
// the new ones copied in.  Answers null when a break, return or throw was
// met while gathering the arguments (it is in the result cell): that one is
// the caller's, not this function's.
static Cell* call_function(const Cell* func, Pos& pos, const Cell* fword,
                           const Cell* refs, const Pos& call_pos) {
  // Every call checks the machine stack (one comparison) a little before
  // the periodic check's limit, so a runaway recursion always stops at a
  // call, whatever the frame sizes, not wherever the countdown falls.
  uintptr_t sp = stack_position();
  if (sp - call_stack_window.floor > call_stack_window.span) call_stack_exceeded(sp);
  CtxH ctx = VAL_FUNC_ARGS(func);
  uint32_t n = CTX_LEN(ctx);
  // The function's cell is the entry: spec, context and body stay alive
  // while the call runs (the word that held it may be set to something
  // else).
  reserve_call_frames(n + 1);
  if (CTX(ctx)->flags & CTXF_BUSY) {
    if (Cell* thrown = gather_recursive(func, ctx, n, pos, fword, refs, call_pos)) {
      set_result(thrown);
      return nullptr;
    }
  } else {
    CTX(ctx)->flags |= CTXF_BUSY;
    push_first_call_entry(func);
    Cell* vals = BLK_HEAD(CTX(ctx)->values);
    fill_none(vals, n);
    if (Cell* thrown = gather_all(func, ctx, n, vals, pos, fword, refs, call_pos)) {
      set_result(thrown);
      return nullptr;
    }
  }
  ev.func_word = *fword;
  return do_block_inline(func->w3, 0, false, true);   // already in RESULT_CELL
}

// func and fword are the caller's own copies (not cells of a series).
// Written into do_next_value, where most function calls start.
[[gnu::always_inline]] static inline Cell* run_function(const Cell* func, Pos& pos, const Cell* fword, const Cell* refs,
                          const Pos& call_pos) {
  CallGuard guard;
  Cell* r = call_function(func, pos, fword, refs, call_pos);
  // The frame is popped (by the guard's scope) before the exit rules
  // look at the result; popping touches no result cell.  A throw met
  // while gathering the arguments belongs to the caller, so only a body
  // that ran applies the function's exit rules.
  pop_call_frames(guard.depth);
  if (!r) return RESULT_CELL;
  if (is_throw_value(r)) return resolve_function_exit(func, call_pos);
  return r;
}

Cell* apply_function(const Cell* func_in, Pos& pos, const Cell* func_word, const Cell* refinements) {
  Cell func = *func_in;
  Cell fword;
  if (func_word) fword = *func_word;
  else set_none(&fword);
  Pos call_pos = ev.pos;
  ev.calls++;
  // Natives and actions push no call frame and leave the function word
  // alone, so only a function call needs the full guard.
  struct TraceDepthGuard {
    int saved;
    bool on;
    ~TraceDepthGuard() { if (on) ev.trace_depth = saved; }
  } trace_guard{ev.trace_depth, ev.trace_functions};
  if (trace_guard.on) trace_call_enter(&fword);
  switch (func.type) {
    case T_NATIVE:
    case T_ACTION:
    case T_OP:
      return call_native_or_action(&func, pos, &fword, refinements, call_pos);
    case T_FUNCTION:
      return run_function(&func, pos, &fword, refinements, call_pos);
    case T_ROUTINE:
      return set_result(call_routine(&func, &pos, &fword));
    default:
      return set_result(&func);
  }
}

// ---- calls from native code ------------------------------------------------

Cell* call_function_list(const Cell* func_in, const Cell* args, int count) {
  Cell func = *func_in;
  if (!is_function_kind(func.type) || func.type == T_ROUTINE) return set_result(&func);
  CallGuard guard;
  CtxH ctx = VAL_FUNC_ARGS(&func);
  uint32_t n = CTX_LEN(ctx);
  const Cell* keys = BLK_HEAD(CTX_KEYS(ctx));
  Pos none_pos{0, 0};
  DataMark mark;
  Cell* vals;
  if (func.type == T_FUNCTION) {
    SaveMark keep;
    save_value(&func);
    reserve_call_frames();
    // Always a fresh series, so the values of a call that is running (the
    // callback may come from inside the function) are put back afterwards.
    SerH fresh = take_fresh_series(n);
    SerH old = CTX(ctx)->values;
    CTX(ctx)->values = fresh;
    uint32_t flags = CFR_DISPLACED | CFR_FREE_FRESH;
    if (!(CTX(ctx)->flags & CTXF_BUSY)) flags |= CFR_CLEAR_BUSY;
    CTX(ctx)->flags |= CTXF_BUSY;
    push_frame_entry(ctx, old, flags);
    vals = BLK_HEAD(fresh);
    for (uint32_t i = 0; i < n; i++) set_none(vals + i);
    set_end(vals + n);
    for (uint32_t i = 0; i < n && (int)i < count && keys[i].type != T_REFINEMENT; i++) vals[i] = args[i];
    Cell* r = do_block(func.w3, 0);
    set_result(r);
    unwind_call_frames(guard.depth);
    if (is_throw_value(RESULT_CELL)) return resolve_function_exit(&func, none_pos);
    return RESULT_CELL;
  }
  vals = push_frame(n + 2);
  for (uint32_t i = 0; i < n && (int)i < count && keys[i].type != T_REFINEMENT; i++) vals[i] = args[i];
  return run_native_or_action(&func, vals, &none_pos);
}

Cell* invoke_function(const Cell* func, ...) {
  Cell args[16];
  int n = 0;
  va_list ap;
  va_start(ap, func);
  while (const Cell* a = va_arg(ap, const Cell*)) {
    if (n < 16) args[n++] = *a;
  }
  va_end(ap);
  return call_function_list(func, args, n);
}

// ---- operators -------------------------------------------------------------


// Applies the op after the left value; no precedence, strictly left to right.
// A right side that needs no evaluation step is read into a local cell; the
// frame (which keeps the left value alive) is only needed when the right
// side is evaluated or the action handler runs.
static Cell* do_infix_op(const Cell* op, const Cell* left, Pos& pos) {
  ev.calls++;
  uint32_t n = CTX_LEN(VAL_FUNC_ARGS(op));
  int action = (int)op->w3;
  if (ev.trace) trace_infix(op, action);
  Cell simple;
  if (fetch_simple(pos, &simple, true)) {
    // fetch_simple never answers unset, end or an error.
    if (scalar_infix(RESULT_CELL, action, left, &simple)) return RESULT_CELL;
    DataMark mark;
    Cell* frame = push_frame(n < 2 ? 2 : n, n > 2);
    frame[0] = *left;
    frame[1] = simple;
    return set_result(type_action_table[frame[0].type](frame, action));
  }
  DataMark mark;
  Cell* frame = push_frame(n < 2 ? 2 : n, n > 2);
  frame[0] = *left;
  set_none(&frame[1]);
  Pos op_pos = ev.pos;
  Cell* right = do_next_value(pos, true);
  ev.pos = op_pos;
  if (right->type == T_UNSET || right->type == T_END) raise_error(ERR_NO_OP_ARG);
  if (right->type == T_ERROR) return set_result(right);
  if (scalar_infix(RESULT_CELL, action, &frame[0], right)) return RESULT_CELL;
  frame[1] = *right;
  return set_result(type_action_table[frame[0].type](frame, action));
}

// An op met in prefix position: `- x` negates; others take two arguments.
static Cell* do_prefix_op(const Cell* op, Pos& pos, const Cell* word) {
  if (op->w3 != A_SUBTRACT) return apply_function(op, pos, word, nullptr);
  ev.calls++;
  Cell* v = do_next_value(pos, true);
  if (throw_or_unset(v)) raise_error(ERR_NO_OP_ARG);
  DataMark mark;
  Cell* frame = push_frame(2);
  frame[0] = *v;
  return set_result(type_action_table[frame[0].type](frame, A_NEGATE));
}

// ---- paths -------------------------------------------------------------------

#if TOVRA_RESOLVED_FORM
// A path `word/field` on an object, with the field's index kept in the
// path's form (see resolved.h): what eval_path answers for such a path (the
// field's value, or the call of the function in it) without finding the
// field by name or making the path's frame.  Answers null, having done
// nothing, for any other path or value, which eval_path takes.  ps is the
// path's series, w its two words, ctx the object's context.
[[gnu::noinline]] static Cell* field_path_take(SerH ps, const Cell* w, CtxH ctx, Pos& pos) {
  SerH keys = CTX_KEYS(ctx);
  FieldForm* f = field_form(ps);
  if (!f || f->keys != keys || SER(keys)->stamp != f->keys_stamp || VAL_SYM(w + 1) != f->sym) {
    if (ctx == global_context || !(f = make_field_form(ps))) return nullptr;
    Sym canon = VAL_CANON(w + 1);
    int k = find_canon_index(ctx, canon);
    if (k < 0) return nullptr;   // eval_path raises
    *f = FieldForm{keys, SER(keys)->stamp, (uint32_t)k, VAL_SYM(w + 1), canon};
  }
  if (f->index >= SER_TAIL(keys) || f->index >= CTX_LEN(ctx) || BLK_HEAD(keys)[f->index].w3 != f->canon)
    return nullptr;
  Cell v = *CTX_VALUE(ctx, f->index);
  Cell word = w[1];   // the function word of a call
  if (v.type == T_FUNCTION && !ev.trace_functions) {
    Pos call_pos = ev.pos;
    ev.calls++;
    return run_function(&v, pos, &word, nullptr, call_pos);
  }
  if (is_function_kind(v.type)) return apply_function(&v, pos, &word, nullptr);
  return set_result(&v);
}

// The shape checks, apart: most paths that are not such fail them, and
// cost no more than these few compares.
static inline Cell* field_path_step(const Cell* path, Pos& pos) {
  SerH ps = VAL_SERIES(path);
  uint32_t i = VAL_INDEX(path);
  const SeriesNode* s = SER(ps);
  if (s->tail != i + 2) return nullptr;
  const Cell* w = (const Cell*)s->data + i;
  if (w[0].type != T_WORD || w[1].type != T_WORD || (w[0].flags & CF_UNBOUND)) return nullptr;
  const Cell* obj = CTX_VALUE(VAL_WORD_CTX(w), VAL_WORD_INDEX(w));
  if (obj->type != T_OBJECT) return nullptr;
  return field_path_take(ps, w, VAL_CTX(obj), pos);
}
#endif

// ---- one expression ------------------------------------------------------

// A bound word costs one indexed read; the unbound and unset cases go to the
// routine that raises their errors.
static inline const Cell* word_value_fast(const Cell* w) {
  if (!(w->flags & CF_UNBOUND)) {
    const Cell* v = CTX_VALUE(VAL_WORD_CTX(w), VAL_WORD_INDEX(w));
    if (v->type != T_UNSET) return v;
  }
  return get_word_value(w);
}

Cell* do_next_value(Pos& pos, bool no_infix);

// A set-word step: the word set to the value of the expression after it.
// *thrown tells that the expression gave a break, return or throw, which
// goes back as it is.
[[gnu::always_inline]] static inline Cell* set_word_step(const Cell* w, Pos& pos, bool* thrown) {
  if (!word_is_bound(w)) raise_error_arg(ERR_NOT_DEFINED, w);
  Cell value;
  if (fetch_expr(pos, &value)) {
    set_word_value(w, &value);
    *RESULT_CELL = value;
    return RESULT_CELL;
  }
  Pos here = ev.pos;
  Cell* r = do_next_value(pos, false);
  ev.pos = here;
  if (r->type == T_UNSET || r->type == T_END) raise_error_arg(ERR_NEED_VALUE, w);
  if (is_throw_value(r)) {
    *thrown = true;
    return r;
  }
  set_word_value(w, r);
  return r;
}

// Printing goes through the console port, which uses the result cell.
[[gnu::always_inline]] static inline Cell* trace_result(const Cell* r) {
  Cell shown = *r;
  trace_value(BT_TRACE_RESULT_R_S_TEXT, BT_TRACE_RESULT_S_TEXT, &shown);
  *RESULT_CELL = shown;
  return RESULT_CELL;
}

// The ops after a value (`a + b * c`), left to right; errors of the chain
// are near the start of the expression.
[[gnu::always_inline]] static inline Cell* take_infix_ops(Cell* r, Pos& pos, const Pos& start) {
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

Cell* do_next_value(Pos& pos, bool no_infix) {
  ev.evals++;
  if (gc.pending && !gc_blocker) collect_garbage();
  if (pos.idx >= SER_TAIL(pos.ser)) {
    set_unset(RESULT_CELL);
    return RESULT_CELL;
  }
  Cell v = *BLK_AT(pos.ser, pos.idx);
  const Pos start = pos;   // errors of this expression are near its start
  ev.pos = pos;
  pos.idx++;
  count_down_checks();
  if (ev.trace) trace_value(BT_TRACE_TRACE_R_S_TEXT, BT_TRACE_TRACE_S_TEXT, &v);

  // r: the result so far, in RESULT_CELL or still where it was read from;
  // copied once, at the end (the caller copies RESULT_CELL at once).
  Cell* r;
  bool called = false;
  // Words calling functions and natives are most steps: tested first with
  // plain branches, which predict better than one shared jump table.
  if (v.type == T_WORD) goto word_step;
  switch (v.type) {
    case T_WORD:
    word_step: {
      const Cell* val = word_value_fast(&v);
      uint8_t vt = val->type;
      if (vt == T_FUNCTION) goto function_call;
      if (vt == T_NATIVE || vt == T_ACTION) goto native_call;
      switch (vt) {
        case T_NATIVE: case T_ACTION:
        native_call: {
          Cell fn = *val;
          if (ev.trace_functions) {
            r = apply_function(&fn, pos, &v, nullptr);
          } else {
            // What apply_function does when calls are not traced.
            ev.calls++;
            uint8_t kind = fn.type == T_NATIVE ? native_shortcut(fn.w3) : (uint8_t)SC_NONE;
            r = kind ? call_shortcut(kind, &fn, pos, &v, start)
                     : call_native_inline(&fn, pos, &v, nullptr, start);
          }
          called = true;
          break;
        }
        case T_FUNCTION:
        function_call: {
          Cell fn = *val;
          if (ev.trace_functions) {
            r = apply_function(&fn, pos, &v, nullptr);
          } else {
            ev.calls++;
            r = run_function(&fn, pos, &v, nullptr, start);
          }
          called = true;
          break;
        }
        case T_OP: {
          Cell op = *val;
          r = do_prefix_op(&op, pos, &v);
          called = true;
          break;
        }
        case T_ROUTINE: {
          Cell fn = *val;
          r = call_routine(&fn, &pos, &v);
          called = true;
          break;
        }
        case T_LIT_PATH:
          *RESULT_CELL = *val;
          RESULT_CELL->type = T_PATH;
          r = RESULT_CELL;
          break;
        case T_LIT_WORD:
          *RESULT_CELL = *val;
          RESULT_CELL->type = T_WORD;
          r = RESULT_CELL;
          break;
        default:
          r = const_cast<Cell*>(val);   // read before anything else runs
      }
      break;
    }
    case T_SET_WORD: {
      bool thrown = false;
      r = set_word_step(&v, pos, &thrown);
      if (thrown) return r;
      break;
    }
    case T_GET_WORD:
      r = get_word_value(&v);
      break;
    case T_LIT_WORD:
      *RESULT_CELL = v;
      RESULT_CELL->type = T_WORD;
      r = RESULT_CELL;
      break;
    case T_PAREN:
      r = do_block_inline(VAL_SERIES(&v), VAL_INDEX(&v), false);
      break;
    case T_PATH:
#if TOVRA_RESOLVED_FORM
      r = field_path_step(&v, pos);
      if (!r) r = eval_path(&v, pos, false);
#else
      r = eval_path(&v, pos, false);
#endif
      called = true;
      break;
    case T_SET_PATH:
      r = eval_path(&v, pos, true);
      if (is_throw_value(r)) return r;
      break;
    case T_LIT_PATH:
      *RESULT_CELL = v;
      RESULT_CELL->type = T_PATH;
      r = RESULT_CELL;
      break;
    case T_NATIVE: case T_ACTION: case T_FUNCTION:
      r = apply_function(&v, pos, nullptr, nullptr);
      called = true;
      break;
    case T_OP:
      r = do_prefix_op(&v, pos, nullptr);
      called = true;
      break;
    case T_ROUTINE:
      r = call_routine(&v, &pos, nullptr);
      called = true;
      break;
    case T_END:
      // An end cell inside a block is consumed, so evaluation moves on.
      set_unset(RESULT_CELL);
      r = RESULT_CELL;
      break;
    case T_CONTEXT:
    case T_ANY_TYPE: case T_ANY_WORD: case T_ANY_FUNCTION: case T_NUMBER:
    case T_SERIES: case T_ANY_STRING: case T_ANY_BLOCK:
      crash_bad_value(BLK_AT(pos.ser, pos.idx - 1), 1);
    default:
      if (v.type >= T_MAX) crash_bad_value(BLK_AT(pos.ser, pos.idx - 1), 1);
      *RESULT_CELL = v;
      r = RESULT_CELL;
  }
  if (called && ev.trace) r = trace_result(r);

  if (!no_infix) r = take_infix_ops(r, pos, start);
  if (r != RESULT_CELL) *RESULT_CELL = *r;
  return RESULT_CELL;
}

// A block step that fetch_step found to be a word holding a function,
// native or action, untraced: the step do_next_value takes for it, with the
// same counts, checks and ops after the call, but without classifying the
// cell again.  The collection comes first, as there; the word's value is
// read after it.
#if TOVRA_RESOLVED_FORM
[[gnu::noinline]] static void note_call_form(SerH blk, uint8_t kind);
[[gnu::noinline]] static void note_body_form(SerH blk, uint32_t index);
#endif
[[gnu::noinline]] static Cell* word_call_step(Pos& pos) {
  if (gc.pending && !gc_blocker) {
    collect_garbage();
    // Nothing a collection does sets words, but should it, the full step.
    const Cell* c = BLK_AT(pos.ser, pos.idx);
    uint8_t t = CTX_VALUE(VAL_WORD_CTX(c), VAL_WORD_INDEX(c))->type;
    if (t != T_FUNCTION && t != T_NATIVE && t != T_ACTION) return do_next_value(pos, false);
  }
  ev.evals++;
  Cell v = *BLK_AT(pos.ser, pos.idx);
  const Pos start = pos;
  ev.pos = pos;
  pos.idx++;
  count_down_checks();
  Cell fn = *CTX_VALUE(VAL_WORD_CTX(&v), VAL_WORD_INDEX(&v));
  ev.calls++;
  Cell* r;
  if (fn.type == T_FUNCTION) {
    r = run_function(&fn, pos, &v, nullptr, start);
  } else {
    uint8_t kind = fn.type == T_NATIVE ? native_shortcut(fn.w3) : (uint8_t)SC_NONE;
    if (kind) {
#if TOVRA_RESOLVED_FORM
      if (start.idx == 0) note_call_form(start.ser, kind);
#endif
      r = call_shortcut(kind, &fn, pos, &v, start);
    } else {
      r = call_native_inline(&fn, pos, &v, nullptr, start);
    }
  }
  if (ev.trace) r = trace_result(r);
  r = take_infix_ops(r, pos, start);
  if (r != RESULT_CELL) *RESULT_CELL = *r;
  return RESULT_CELL;
}

// ---- block entries -------------------------------------------------------

// Every run of a block counts itself.
[[gnu::always_inline]] static inline void count_block_entry([[maybe_unused]] SerH blk) {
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

#if TOVRA_RESOLVED_FORM
// ---- step forms (see resolved.h) ----------------------------------------

// A literal integer, or a bound word or get-word (its slot).
static bool step_operand(const Cell* c, StepOperand* o) {
  if (c->type == T_INTEGER) {
    *o = StepOperand{0, VAL_INT(c)};
    return true;
  }
  if ((c->type != T_WORD && c->type != T_GET_WORD) || (c->flags & CF_UNBOUND)) return false;
  *o = StepOperand{VAL_WORD_CTX(c), (int32_t)VAL_WORD_INDEX(c)};
  return true;
}

// The block's first step, from index to end, was just taken as an op chain
// by fetch_step: its form is made from the cells, or, when they do not fit
// one, a form that says so, so the cells are not looked at again while the
// block stays as it is.
[[gnu::noinline]] static void note_step_form(SerH blk, uint32_t index, uint32_t end) {
  StepForm* f = step_form(blk);
  uint32_t stamp = SER(blk)->stamp;
  if (f && f->stamp == stamp && f->index == index) return;
  if (!(f = make_step_form(blk))) return;
  StepForm g{};
  g.stamp = stamp;
  g.index = index;
  g.end = end;
  const Cell* c = BLK_AT(blk, index);
  uint32_t n = end - index;
  if (c->type == T_SET_WORD) {
    if (c->flags & CF_UNBOUND) n = 0;
    g.set = true;
    g.set_ctx = VAL_WORD_CTX(c);
    g.set_slot = VAL_WORD_INDEX(c);
    c++;
    n--;
  }
  uint32_t ops = (n - 1) / 2;
  bool fits = n % 2 == 1 && ops >= 1 && ops <= STEP_FORM_OPS && step_operand(c, &g.first);
  for (uint32_t i = 0; fits && i < ops; i++) {
    const Cell* w = c + 1 + 2 * i;
    fits = w->type == T_WORD && !(w->flags & CF_UNBOUND) && step_operand(w + 1, &g.op[i].right);
    g.op[i].ctx = VAL_WORD_CTX(w);
    g.op[i].slot = VAL_WORD_INDEX(w);
  }
  g.ops = fits ? ops : 0;
  g.evals = 1 + ops + (g.set ? 1 : 0);
  *f = g;
}

static inline bool step_operand_value(const StepOperand& o, int32_t* n) {
  if (!o.ctx) {
    *n = o.n;
    return true;
  }
  const Cell* v = CTX_VALUE(o.ctx, (uint32_t)o.n);
  *n = VAL_INT(v);
  return v->type == T_INTEGER;
}

// The step as fetch_step takes it (the same value set, result and counts),
// or false with nothing done.
[[gnu::always_inline]] static inline bool run_step_form_inline(const StepForm* f, Pos& p, Cell* out) {
  if (f->set && (CTX_KEY(f->set_ctx, f->set_slot)->lflags & LF_PROTECTED)) return false;
  int32_t acc, b;
  if (!step_operand_value(f->first, &acc)) return false;
  const auto* o = f->op;
  const auto* last = f->op + f->ops - 1;
  Cell res;
  for (;; o++) {
    const Cell* op = CTX_VALUE(o->ctx, o->slot);
    if (op->type != T_OP || !step_operand_value(o->right, &b) || !integer_infix(&res, (int)op->w3, acc, b))
      return false;
    if (o == last) break;
    // More ops follow: only an integer result can take them.
    if (res.type != T_INTEGER) return false;
    acc = VAL_INT(&res);
  }
  // Whole words: the result's flags are clear, as a set word's must be.
  uint64_t w[2];
  memcpy(w, &res, sizeof w);
  memcpy(out, w, sizeof w);
  if (f->set) memcpy(CTX_VALUE(f->set_ctx, f->set_slot), w, sizeof w);
  ev.evals += f->evals;
  ev.calls += f->ops;
  p.idx = f->end;
  return true;
}


// The first step of a block, at 0, is a word holding if, either or unless
// (kind), found by the ordinary step: when its condition is a chain of
// integer ops and literal blocks follow it (what call_shortcut would run at
// once), its form is made, else a form that says there is none, so the
// cells are not looked at again while the block stays as it is.  (Noted
// here, where only such calls come, rather than at every body's entry.)
[[gnu::noinline]] static void note_call_form(SerH blk, uint8_t kind) {
  const uint32_t index = 0;
  StepForm* f = step_form(blk);
  if (f && f->stamp == SER(blk)->stamp && f->index == index) return;
  const Cell* data = BLK_HEAD(blk);
  uint32_t tail = SER_TAIL(blk);
  const Cell* c = data + index;
  StepForm g{};
  g.stamp = SER(blk)->stamp;
  g.index = index;
  g.end = index;
  uint32_t blocks = kind == SC_EITHER ? 2u : 1u;
  uint32_t k = index + 2, ops = 0;
  bool fits = (kind == SC_IF || kind == SC_EITHER || kind == SC_UNLESS) && index + 1 < tail &&
              step_operand(data + index + 1, &g.first);
  for (; fits && k < tail && is_op_word(data + k); k += 2, ops++) {
    const Cell* w = data + k;
    fits = ops < STEP_FORM_OPS && k + 1 < tail && !(w->flags & CF_UNBOUND) &&
           step_operand(w + 1, &g.op[ops].right);
    if (!fits) break;
    g.op[ops].ctx = VAL_WORD_CTX(w);
    g.op[ops].slot = VAL_WORD_INDEX(w);
  }
  fits = fits && ops >= 1 && k + blocks <= tail && data[k].type == T_BLOCK &&
         (blocks < 2 || data[k + 1].type == T_BLOCK) && (k + blocks >= tail || !is_op_word(data + k + blocks));
  if (!(f = make_step_form(blk))) return;
  if (!fits) {
    *f = g;
    return;
  }
  g.call = kind;
  g.blocks = (uint8_t)blocks;
  g.cond_ops = (uint8_t)ops;
  g.set_ctx = VAL_WORD_CTX(c);
  g.set_slot = VAL_WORD_INDEX(c);
  g.end = k + blocks;
  g.evals = 1 + ops + blocks;   // after the call's own
  *f = g;
}

// ---- expression forms (the third kind in resolved.h) ---------------------

// The ordinary steps of a block from p on, as do_block_inline takes them:
// what follows where a form's expression ended short of the tail.
[[gnu::noinline]] static Cell* block_rest(Pos& p, Cell* r) {
  // The full step: the fetches are shortcuts of it, with its results and
  // counts, so the rare rest need not carry their code.
  while (p.idx < SER_TAIL(p.ser)) {
    r = do_next_value(p, false);
    if (r->type == T_ERROR) {
      if (VAL_ERR_CODE(r) <= 2) break;
      throw_to_catch(r);
    }
  }
  return r;
}

// The end of a block's step with result r, as do_block_inline's loop
// takes it, then the block's other steps if any.
[[gnu::noinline]] static Cell* step_end_slow(Pos& p) {
  if (RESULT_CELL->type == T_ERROR) {
    if (VAL_ERR_CODE(RESULT_CELL) > 2) throw_to_catch(RESULT_CELL);
    return RESULT_CELL;
  }
  if (p.idx < SER_TAIL(p.ser)) return block_rest(p, RESULT_CELL);
  return RESULT_CELL;
}
static inline Cell* step_end(Cell* r, Pos& p) {
  if (r != RESULT_CELL) *RESULT_CELL = *r;
  if (RESULT_CELL->type != T_ERROR && p.idx >= SER_TAIL(p.ser)) return RESULT_CELL;
  return step_end_slow(p);
}

// The rest of a step from the value r at p (the ops after it), then the
// rest of the block: where a form no longer fits, the ordinary way on.
[[gnu::noinline]] static Cell* step_ops_then_rest(Cell* r, Pos& p, const Pos& start) {
  r = take_infix_ops(r, p, start);
  return step_end(r, p);
}

// One copy of the call for the forms' terms: written into each, it pushed
// the evaluator's other routines over the compiler's inlining budget.
[[gnu::noinline]] static Cell* term_call(const Cell* fn, Pos& p, const Cell* word, const Pos& start) {
  return run_function(fn, p, word, nullptr, start);
}

// do_block_inline(blk, index, false), with its loop in block_rest.
[[gnu::noinline]] static Cell* run_block_plain(SerH blk, uint32_t index) {
  count_block_entry(blk);
  BlockRun run(blk);
  Pos p{blk, index};
  Cell* r = block_rest(p, UNSET_CELL);
  run.leave();
  if (r != RESULT_CELL) *RESULT_CELL = *r;
  return RESULT_CELL;
}

// A paren term (`(fib n - 1)`), once its step has counted itself: the
// paren's block run as do_block_inline runs it when its first step is a
// word calling a function (word_call_step).  When the paren's cells have
// changed since the form was made or its word holds something else now,
// the ordinary block run.
[[gnu::noinline]] static Cell* paren_call_term(const Cell* paren, uint32_t stamp) {
  SerH ps = VAL_SERIES(paren);
  uint32_t pi = VAL_INDEX(paren);
  const SeriesNode* s = SER(ps);
  if (s->stamp != stamp || ev.trace_functions) return run_block_plain(ps, pi);
  const Cell* w = (const Cell*)s->data + pi;
  const Cell* fnv = CTX_VALUE(VAL_WORD_CTX(w), VAL_WORD_INDEX(w));
  if (fnv->type != T_FUNCTION) return run_block_plain(ps, pi);
  count_block_entry(ps);
  BlockRun run(ps);
  Pos q{ps, pi};
  Cell* r;
  if (gc.pending && !gc_blocker) {
    r = step_end(word_call_step(q), q);
  } else {
    ev.evals++;
    Cell v = *w;
    const Pos start = q;
    ev.pos = q;
    q.idx++;
    count_down_checks();
    Cell fn = *fnv;
    ev.calls++;
    r = term_call(&fn, q, &v, start);
    if (ev.trace) r = trace_result(r);
    r = q.idx < SER_TAIL(ps) ? step_ops_then_rest(r, q, start) : step_end(r, q);
  }
  run.leave();
  return r;   // in RESULT_CELL
}

// An op's answer on the left value in frame and right, as do_infix_op
// gives it once the right side is evaluated.
[[gnu::noinline]] static Cell* infix_answer(Cell* frame, int action, const Cell* right) {
  if (scalar_infix(RESULT_CELL, action, &frame[0], right)) return RESULT_CELL;
  frame[1] = *right;
  return set_result(type_action_table[frame[0].type](frame, action));
}

// The right side of an op (left, op, p at the term) that is a call or a
// paren term, as do_infix_op and do_next_value take it; the ordinary
// do_infix_op when a collection is due or the call's word holds no
// function now.
[[gnu::noinline]] static Cell* call_infix_term(const Cell* op, const Cell* left, Pos& p, uint8_t kind,
                                               uint32_t stamp) {
  const Cell* c = BLK_AT(p.ser, p.idx);
  const Cell* fnv = nullptr;
  if (gc.pending && !gc_blocker) return do_infix_op(op, left, p);
  if (kind == EXPR_CALL) {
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
    right = term_call(&fn, p, &v, start);
    if (ev.trace) right = trace_result(right);
  } else {
    right = paren_call_term(&v, stamp);
  }
  ev.pos = op_pos;
  if (right->type == T_UNSET || right->type == T_END) raise_error(ERR_NO_OP_ARG);
  if (right->type == T_ERROR) return set_result(right);
  if (frame[0].type == T_INTEGER && right->type == T_INTEGER &&
      integer_infix(RESULT_CELL, action, VAL_INT(&frame[0]), VAL_INT(right)))
    return RESULT_CELL;
  return infix_answer(frame, action, right);
}

// A block of one expression form f, at index, run as do_block_inline(blk,
// index, false) runs it: the same counts, results, errors and `near`.
// Answers null, having done nothing, when tracing or a collection is due.
[[gnu::noinline]] static Cell* run_expr_form(const StepForm* f, SerH blk, uint32_t index) {
  if (ev.trace || ev.trace_functions || (gc.pending && !gc_blocker)) return nullptr;
  // A form is remade only for a block whose stamp has moved on, and forms
  // are dropped only between runs (set_resolved_forms), so the form is read
  // after each call only while the block keeps its stamp.
  const uint32_t stamp = f->stamp;
  const uint32_t terms = f->terms;
  const auto* term = f->term;
  count_block_entry(blk);
  BlockRun run(blk);
  Pos p{blk, index};
  // do_next_value(p, false) for the first term: the fetch declines it (a
  // paren, or an integer before a paren).
  const Cell* c = BLK_AT(blk, index);
  ev.evals++;
  const Pos start = p;
  ev.pos = p;
  p.idx++;
  count_down_checks();
  Cell* r;
  if (term[0].kind == EXPR_INTEGER) {
    *RESULT_CELL = *c;
    r = RESULT_CELL;
  } else {
    Cell paren = *c;
    r = paren_call_term(&paren, term[0].stamp);
  }
  // The ops, as take_infix_ops takes them.
  for (uint32_t i = 1; i < terms; i++) {
    if (is_throw_value(r)) {   // from a paren term: the ops are not taken
      r = step_end(r, p);
      goto done;
    }
    if (SER(blk)->stamp != stamp) break;
    const uint32_t at = term[i].at;
    if (p.idx + 1 != at || ev.trace || ev.trace_functions) break;
    const Cell* w = BLK_AT(blk, at - 1);
    const Cell* opv = CTX_VALUE(VAL_WORD_CTX(w), VAL_WORD_INDEX(w));
    if (opv->type != T_OP) break;
    Cell op = *opv;
    Cell left = *r;
    ev.pos = start;
    p.idx++;
    r = term[i].kind == EXPR_VALUE ? do_infix_op(&op, &left, p)
                                   : call_infix_term(&op, &left, p, term[i].kind, term[i].stamp);
    if (r->type == T_ERROR) {
      r = step_end(r, p);
      goto done;
    }
  }
  r = p.idx < SER_TAIL(blk) ? step_ops_then_rest(r, p, start) : step_end(r, p);
done:
  run.leave();
  return r;   // in RESULT_CELL
}

// What a term of an expression form at c would be (see resolved.h), or 0.
static uint8_t expr_term_kind(const Cell* c, bool first, uint32_t* stamp) {
  if (c->type == T_PAREN) {
    SerH ps = VAL_SERIES(c);
    uint32_t pi = VAL_INDEX(c);
    const Cell* w = pi < SER_TAIL(ps) ? BLK_AT(ps, pi) : nullptr;
    if (w && w->type == T_WORD && !(w->flags & CF_UNBOUND) && !is_op_word(w) &&
        CTX_VALUE(VAL_WORD_CTX(w), VAL_WORD_INDEX(w))->type == T_FUNCTION) {
      *stamp = SER(ps)->stamp;
      return EXPR_PAREN_CALL;
    }
    return first ? 0 : EXPR_VALUE;
  }
  if (c->type == T_WORD && !first && !(c->flags & CF_UNBOUND) && !is_op_word(c) &&
      CTX_VALUE(VAL_WORD_CTX(c), VAL_WORD_INDEX(c))->type == T_FUNCTION)
    return EXPR_CALL;
  if (first) return c->type == T_INTEGER ? EXPR_INTEGER : 0;
  return plain_value(c) ? EXPR_VALUE : 0;
}

// A chosen block, at index, that has no form under its stamp: its form if
// it is one expression of terms and ops with a call among them, else a
// form that says there is none, so its cells are not looked at again while
// it stays as it is.
[[gnu::noinline]] static void note_expr_form(SerH blk, uint32_t index) {
  if (!resolved_forms_on) return;
  const Cell* data = BLK_HEAD(blk);
  uint32_t tail = SER_TAIL(blk);
  StepForm g{};
  g.stamp = SER(blk)->stamp;
  g.index = index;
  g.end = index;
  uint32_t n = 0, k = index;
  bool calls = false, fits = index < tail;
  while (fits) {
    uint32_t stamp = 0;
    uint8_t kind = expr_term_kind(data + k, n == 0, &stamp);
    fits = kind != 0;
    if (!fits) break;
    g.term[n].kind = kind;
    g.term[n].at = k;
    g.term[n].stamp = stamp;
    n++;
    calls = calls || kind == EXPR_PAREN_CALL || kind == EXPR_CALL;
    // A call's arguments run on: it is the last term.  Else an op, bound,
    // and a term after it, or the block's end.
    if (kind == EXPR_CALL || k + 1 == tail) break;
    const Cell* w = data + k + 1;
    fits = n <= STEP_FORM_OPS && is_op_word(w) && !(w->flags & CF_UNBOUND) && k + 2 < tail;
    k += 2;
  }
  // An integer first is declined by the fetch only before a paren.
  fits = fits && calls && n >= 2 && (g.term[0].kind != EXPR_INTEGER || g.term[1].kind == EXPR_PAREN_CALL);
  g.terms = fits ? (uint8_t)n : 0;
  if (StepForm* f = make_step_form(blk)) *f = g;
}

// A chosen block run from its expression form where it has one, else the
// ordinary way (the form is made at the first run).
[[gnu::always_inline]] static inline Cell* run_chosen_block(SerH blk, uint32_t index) {
  const StepForm* g = step_form(blk);
  if (g && g->stamp == SER(blk)->stamp && g->index == index) {
    if (g->terms)
      if (Cell* r = run_expr_form(g, blk, index)) return r;
  } else {
    note_expr_form(blk, index);
  }
  return do_block_inline(blk, index, false);
}

// ---- body forms (the fourth kind in resolved.h) -------------------------

// A word's value when the word is bound, else null.
static inline const Cell* bound_value(const Cell* c, uint8_t type) {
  if (c->type != type || (c->flags & CF_UNBOUND)) return nullptr;
  return CTX_VALUE(VAL_WORD_CTX(c), VAL_WORD_INDEX(c));
}

// The counts of a form that takes several steps at once, with one block
// entered: the steps' countdowns in one subtraction unless a periodic check
// falls due among them.
[[gnu::always_inline]] static inline void count_form_steps(int steps, uint32_t evals, uint32_t calls) {
  if (ev.stack_countdown > steps) {
    ev.stack_countdown -= steps;
  } else {
    for (int i = 0; i < steps; i++) count_down_checks();
  }
  ev.evals += evals;
  ev.calls += calls;
  ev.blocks++;
}

static inline bool same_callee(const Cell* v, const Cell* held) {
  return v->type == held->type && v->w1 == held->w1 && v->w2 == held->w2 && v->w3 == held->w3;
}

// Whether check_arg lets arg pass for key without raising.
[[gnu::always_inline]] static inline bool arg_passes(const Cell* func, const Cell* key, const Cell* arg) {
  if (!key->w2) return arg->type > T_ERROR;
  const Cell* types = key_types(func, key);
  return types && type_block_accepts(types, arg->type);
}

// An action or plain native whose first two keys are plain words and whose
// next, if any, is a refinement: what a frame filled with two values calls as
// call_native_inline would.
static bool two_value_call(const Cell* v) {
  if (v->type != T_ACTION && !(v->type == T_NATIVE && native_shortcut(v->w3) == SC_NONE)) return false;
  if (v->type == T_ACTION && (v->w3 == A_MAKE || is_index_move(v))) return false;
  CtxH ctx = VAL_FUNC_ARGS(v);
  uint32_t n = CTX_LEN(ctx);
  const Cell* keys = BLK_HEAD(CTX_KEYS(ctx));
  return n >= 2 && keys[0].type == T_WORD && keys[1].type == T_WORD && (n == 2 || keys[2].type == T_REFINEMENT);
}

// A native of one plain argument (`reduce`), a frame of which its call
// fills with that one value.
static bool one_value_call(const Cell* v) {
  if (v->type != T_NATIVE || native_shortcut(v->w3) != SC_NONE) return false;
  CtxH ctx = VAL_FUNC_ARGS(v);
  uint32_t n = CTX_LEN(ctx);
  const Cell* keys = BLK_HEAD(CTX_KEYS(ctx));
  return n >= 1 && keys[0].type == T_WORD && (n == 1 || keys[1].type == T_REFINEMENT);
}

// A block of the body's (see resolved.h): its call (a word, or a path of
// the word and a refinement taking no arguments), then the move and series
// words, then the value's get-word, after the word of a one-value native
// when reduced.  The callees noted in held, or checked to be what held has.
static bool body_branch_fits(const Cell* blk, Cell* held, bool first, bool reduced,
                             decltype(StepForm::body.branch[0])& br) {
  SerH bs = VAL_SERIES(blk);
  uint32_t bi = VAL_INDEX(blk);
  if (SER_TAIL(bs) != bi + 4 + reduced) return false;
  const Cell* b = BLK_AT(bs, bi);
  br = {bs, bi, SER(bs)->stamp, 0, 0, 0};
  const Cell* call = bound_value(b, T_WORD);
  if (b->type == T_PATH) {
    SerH ps = VAL_SERIES(b);
    uint32_t pi = VAL_INDEX(b);
    if (SER_TAIL(ps) != pi + 2) return false;
    const Cell* pc = BLK_AT(ps, pi);
    call = bound_value(pc, T_WORD);
    if (!call || !two_value_call(call) || !is_word_kind(pc[1].type)) return false;
    CtxH ctx = VAL_FUNC_ARGS(call);
    uint32_t n = CTX_LEN(ctx);
    const Cell* keys = BLK_HEAD(CTX_KEYS(ctx));
    Sym want = canonical_of(VAL_SYM(pc + 1));
    uint32_t j = 2;
    while (j < n && !(keys[j].type == T_REFINEMENT && keys[j].w3 == want)) j++;
    if (j >= n || (j + 1 < n && keys[j + 1].type != T_REFINEMENT)) return false;
    br.path = ps;
    br.path_stamp = SER(ps)->stamp;
    br.refine = j;
  }
  const Cell* move = bound_value(b + 1, T_WORD);
  const Cell* pre = reduced ? bound_value(b + 3, T_WORD) : nullptr;
  if (!call || !two_value_call(call) || !move || !is_index_move(move) || !bound_value(b + 2, T_WORD) ||
      !bound_value(b + 3 + reduced, T_GET_WORD) || (reduced && (!pre || !one_value_call(pre))))
    return false;
  if (first) {
    held[1] = *call;
    held[2] = *move;
    if (reduced) held[3] = *pre;
    return true;
  }
  return same_callee(call, held + 1) && same_callee(move, held + 2) && (!reduced || same_callee(pre, held + 3));
}

// Whether blk, at 0, is such a body (see resolved.h); its form in g if so.
static bool body_form_fits(SerH blk, StepForm& g) {
  if (SER_TAIL(blk) != 5) return false;
  const Cell* d = BLK_HEAD(blk);
  const Cell* head = bound_value(d, T_WORD);
  const Cell* either = bound_value(d + 1, T_WORD);
  if (!head || !is_index_move(head) || head->w3 != A_HEAD || !either || either->type != T_NATIVE ||
      native_shortcut(either->w3) != SC_EITHER || !bound_value(d + 2, T_WORD) || d[3].type != T_BLOCK ||
      d[4].type != T_BLOCK)
    return false;
  g.body.held[0] = *head;
  bool reduced = SER_TAIL(VAL_SERIES(d + 4)) == VAL_INDEX(d + 4) + 5;
  g.body.reduced = reduced;
  return body_branch_fits(d + 4, g.body.held, true, reduced, g.body.branch[1]) &&
         body_branch_fits(d + 3, g.body.held, false, reduced, g.body.branch[0]);
}

// An action or plain native whose first key is a plain word and whose
// next, if any, is a refinement: what a frame filled with one value calls.
static bool one_arg_call(const Cell* v) {
  if (!v || (v->type != T_ACTION && !(v->type == T_NATIVE && native_shortcut(v->w3) == SC_NONE))) return false;
  if (v->type == T_ACTION && v->w3 == A_MAKE) return false;
  CtxH ctx = VAL_FUNC_ARGS(v);
  uint32_t n = CTX_LEN(ctx);
  const Cell* keys = BLK_HEAD(CTX_KEYS(ctx));
  return n >= 1 && keys[0].type == T_WORD && (n == 1 || keys[1].type == T_REFINEMENT);
}

static bool word_or_get_word(const Cell* c) {
  return (c->type == T_WORD || c->type == T_GET_WORD) && !(c->flags & CF_UNBOUND);
}

// A block of a pick form's: one call of one value, a word or get-word.
static bool pick_branch_fits(const Cell* blk, Cell* held, decltype(StepForm::body.branch[0])& br) {
  SerH bs = VAL_SERIES(blk);
  uint32_t bi = VAL_INDEX(blk);
  if (SER_TAIL(bs) != bi + 2) return false;
  const Cell* b = BLK_AT(bs, bi);
  const Cell* call = bound_value(b, T_WORD);
  if (!one_arg_call(call) || !word_or_get_word(b + 1)) return false;
  br = {bs, bi, SER(bs)->stamp, 0, 0, 0};
  *held = *call;
  return true;
}

// Whether blk, at 0, starts with the step `w: either test x [f y] [g z]`
// (see resolved.h); its form in g if so.
static bool pick_form_fits(SerH blk, StepForm& g) {
  if (SER_TAIL(blk) < 6) return false;
  const Cell* d = BLK_HEAD(blk);
  const Cell* either = bound_value(d + 1, T_WORD);
  const Cell* test = bound_value(d + 2, T_WORD);
  if (!bound_value(d, T_SET_WORD) || !either || either->type != T_NATIVE || native_shortcut(either->w3) != SC_EITHER ||
      !test || test->type != T_ACTION || test->w3 != 0 || !one_arg_call(test) || !word_or_get_word(d + 3) ||
      d[4].type != T_BLOCK || d[5].type != T_BLOCK)
    return false;
  g.body.held[0] = *test;
  g.body.held[3] = *either;
  return pick_branch_fits(d + 4, g.body.held + 1, g.body.branch[0]) &&
         pick_branch_fits(d + 5, g.body.held + 2, g.body.branch[1]);
}

// The first step of a block with no form is a word holding a function,
// native or action: the block's form if it is such a body, else a form
// that says there is none, so the cells are not looked at again while the
// block stays as it is.  The step of if, either and unless notes its own.
[[gnu::noinline]] static void note_body_form(SerH blk, uint32_t index) {
  const Cell* v = BLK_AT(blk, index);
  v = CTX_VALUE(VAL_WORD_CTX(v), VAL_WORD_INDEX(v));
  if (index == 0 && v->type == T_NATIVE && native_shortcut(v->w3) != SC_NONE) return;
  StepForm g{};
  g.stamp = SER(blk)->stamp;
  g.index = index;
  g.end = index;
  if (index == 0 && body_form_fits(blk, g)) {
    g.call = STEP_CALL_BODY;
    g.end = 5;
    g.set_ctx = VAL_WORD_CTX(BLK_HEAD(blk));
    g.set_slot = VAL_WORD_INDEX(BLK_HEAD(blk));
  }
  if (StepForm* f = make_step_form(blk)) *f = g;
}

// A function body with no form, starting with a set-word: its form if it
// starts with a pick step.  Else no form, and the steps note what they
// find as before.
[[gnu::noinline]] static void note_pick_form(SerH blk) {
  StepForm g{};
  if (!pick_form_fits(blk, g)) return;
  g.stamp = SER(blk)->stamp;
  g.call = STEP_CALL_PICK;
  g.end = 6;
  g.set_ctx = VAL_WORD_CTX(BLK_HEAD(blk) + 1);
  g.set_slot = VAL_WORD_INDEX(BLK_HEAD(blk) + 1);
  if (StepForm* f = make_step_form(blk)) *f = g;
}

// The value of a body form's call made by its own call (`reduce :value`),
// after the block's call has counted its step, into out (on the data
// stack): the step of that call counted, then its one value given, its
// result checked as the block's call checks its second argument.  False
// when it gave a break, return or throw, which ends the body as the steps
// would end it.
[[gnu::noinline]] static bool reduce_body_value(const Cell* held, const Cell* fn, const Cell* fword,
                                                const Cell* value, Cell* out, Pos& after) {
  const Cell prefn = *held;
  count_down_checks();
  ev.evals++;
  ev.calls++;
  DataMark mark;
  Cell* pf = push_frame(CTX_LEN(VAL_FUNC_ARGS(&prefn)));
  pf[0] = *value;
  ev.pos = Pos{after.ser, after.idx - 2};
  *out = *run_native_or_action(&prefn, pf, &after);
  ev.pos = Pos{after.ser, after.idx - 5};
  if (is_throw_value(out)) return false;
  check_arg(fn, BLK_HEAD(CTX_KEYS(VAL_FUNC_ARGS(fn))) + 1, out, fword, false, false);
  return true;
}

// The body's one step as the ordinary steps take it: the same counts (the
// head's, either's with its flag and blocks, the chosen block's, its
// call's with the tail's and the words', reduce's), checks, result and
// `near` of an error the calls raise.  Null, having done nothing, when
// anything read live is not as the form expects.  Reached from
// run_call_form, which has seen no tracing of calls and no collection due.
[[gnu::noinline]] static Cell* run_body_form(const StepForm* f, Pos& p) {
  const auto& fb = f->body;
  const Cell* d = BLK_AT(p.ser, 0);
  const Cell* flag = plain_value(d + 2);
  if (!flag) return nullptr;
  const auto& br = fb.branch[is_true(flag) ? 0 : 1];
  if (SER(br.ser)->stamp != br.stamp || (br.path && SER(br.path)->stamp != br.path_stamp)) return nullptr;
  const Cell* b = BLK_AT(br.ser, br.index);
  const Cell* head = bound_value(d, T_WORD);
  const Cell* callword = br.path ? BLK_AT(br.path, VAL_INDEX(b)) : b;
  const Cell* call = bound_value(callword, T_WORD);
  const Cell* move = bound_value(b + 1, T_WORD);
  const bool reduced = fb.reduced;
  const Cell* pre = reduced ? bound_value(b + 3, T_WORD) : nullptr;
  if (!same_callee(head, fb.held) || !same_callee(call, fb.held + 1) || !same_callee(move, fb.held + 2) ||
      (reduced && !same_callee(pre, fb.held + 3)))
    return nullptr;
  const Cell* either = bound_value(d + 1, T_WORD);
  if (either->type != T_NATIVE || native_shortcut(either->w3) != SC_EITHER) return nullptr;
  ShortcutCheck& sc = shortcut_checks[either->w3];
  if (sc.ctx != VAL_FUNC_ARGS(either) || !shortcut_blocks_typed(sc, either, BLK_HEAD(CTX_KEYS(sc.ctx)), 2))
    return nullptr;
  const Cell* series = plain_value(b + 2);
  const Cell* value = plain_value(b + 3 + reduced);
  if (!series || !value || !moves_by_index(series->type) ||
      !arg_passes(move, BLK_HEAD(CTX_KEYS(VAL_FUNC_ARGS(move))), series))
    return nullptr;
  Cell moved = *series;
  moved.w2 = move->w3 == A_HEAD ? 0 : VAL_TAIL(series);
  const Cell* keys = BLK_HEAD(CTX_KEYS(VAL_FUNC_ARGS(call)));
  if (!arg_passes(call, keys, &moved)) return nullptr;
  if (reduced ? !arg_passes(pre, BLK_HEAD(CTX_KEYS(VAL_FUNC_ARGS(pre))), value) : !arg_passes(call, keys + 1, value))
    return nullptr;

  // Nothing can fail now until a call runs.
  const Cell fn = *call, headfn = *head, headword = d[0], fword = *callword;
  const Pos start = p, at{br.ser, br.index};
  count_form_steps(4, 9, 4);
  Cell got;
  {
    DataMark mark;
    Cell* frame = push_frame(CTX_LEN(VAL_FUNC_ARGS(&fn)));
    frame[0] = moved;
    if (br.refine) set_logic(frame + br.refine, true);
    Pos after{br.ser, br.index + 4 + reduced};
    if (reduced) {
      if (!reduce_body_value(fb.held + 3, &fn, &fword, value, frame + 1, after)) {
        p.idx = UINT32_MAX;
        return set_result(frame + 1);
      }
    } else {
      frame[1] = *value;
    }
    ev.pos = at;
    got = *run_native_or_action(&fn, frame, &after);
  }
  ev.pos = start;
  p.idx = 5;
  check_arg(&headfn, BLK_HEAD(CTX_KEYS(VAL_FUNC_ARGS(&headfn))), &got, &headword, false, false);
  if (moves_by_index(got.type)) {
    got.w2 = 0;
    return set_result(&got);
  }
  DataMark mark;
  Cell* frame = push_frame(1, false);
  frame[0] = got;
  return run_native_or_action(&headfn, frame, &p);
}

// The step a pick form stands for (`value: either series? :value [copy
// value] [form :value]`), as the set-word step, call_shortcut and the
// chosen block's word_call_step take it: the same counts (the set-word's,
// either's, the test's with its value, the blocks', the chosen block's and
// its call's with its value), result, word set and `near` of an error the
// call raises.  The test is a type test, which changes nothing, so null
// after it has still done nothing: null whenever anything read live is not
// as the form expects (an op after the step, the word protected, a block
// changed, a word holding another value, a value of a type a key refuses).
[[gnu::noinline]] static Cell* run_pick_form(const StepForm* f, Pos& p) {
  const auto& fb = f->body;
  const SeriesNode* s = SER(p.ser);
  const Cell* d = (const Cell*)s->data;
  if (s->tail > 6 && is_op_word(d + 6)) return nullptr;
  if (CTX_KEY(VAL_WORD_CTX(d), VAL_WORD_INDEX(d))->lflags & LF_PROTECTED) return nullptr;
  const Cell* either = bound_value(d + 1, T_WORD);
  const Cell* test = bound_value(d + 2, T_WORD);
  const Cell* x = plain_value(d + 3);
  if (!same_callee(either, fb.held + 3) || !same_callee(test, fb.held) || !x ||
      !arg_passes(test, BLK_HEAD(CTX_KEYS(VAL_FUNC_ARGS(test))), x))
    return nullptr;
  ShortcutCheck& sc = shortcut_checks[either->w3];
  if (sc.ctx != VAL_FUNC_ARGS(either) || !shortcut_blocks_typed(sc, either, BLK_HEAD(CTX_KEYS(sc.ctx)), 2))
    return nullptr;
  const Cell cond = *answer_type_test(test, x);
  if (!arg_passes(either, BLK_HEAD(CTX_KEYS(sc.ctx)), &cond)) return nullptr;
  const bool truth = is_true(&cond);
  const auto& br = fb.branch[truth ? 0 : 1];
  if (SER(br.ser)->stamp != br.stamp) return nullptr;
  const Cell* b = BLK_AT(br.ser, br.index);
  const Cell* call = bound_value(b, T_WORD);
  const Cell* y = plain_value(b + 1);
  if (!same_callee(call, fb.held + (truth ? 1 : 2)) || !y ||
      !arg_passes(call, BLK_HEAD(CTX_KEYS(VAL_FUNC_ARGS(call))), y))
    return nullptr;

  // Nothing can fail now until the call runs.
  const Cell fn = *call;
  const Pos start{p.ser, 0};
  count_form_steps(4, 8, 3);
  Cell got;
  {
    DataMark mark;
    Cell* frame = push_frame(CTX_LEN(VAL_FUNC_ARGS(&fn)));
    frame[0] = *y;
    Pos after{br.ser, br.index + 2};
    ev.pos = Pos{br.ser, br.index};
    got = *run_native_or_action(&fn, frame, &after);
  }
  ev.pos = start;
  p.idx = 6;
  if (got.type == T_UNSET || got.type == T_END) raise_error_arg(ERR_NEED_VALUE, d);
  if (got.type == T_ERROR) {
    *RESULT_CELL = got;
    if (VAL_ERR_CODE(RESULT_CELL) > 2) throw_to_catch(RESULT_CELL);
    p.idx = UINT32_MAX;
    return RESULT_CELL;
  }
  set_word_value(d, &got);
  return set_result(&got);
}

// The step a call form stands for, as word_call_step and call_shortcut take
// it: the same counts, checks, chosen block, result and ops after it.
// Answers null, having done nothing, when anything read live is not as the
// form expects (the word no longer holds that native, an operand is no
// integer, an op word holds no op, a type block no longer takes blocks, a
// collection is due), and the ordinary step follows.
[[gnu::noinline]] static Cell* run_call_form(const StepForm* f, Pos& p) {
  if (ev.trace_functions || (gc.pending && !gc_blocker)) return nullptr;
  const Cell* fn = CTX_VALUE(f->set_ctx, f->set_slot);
  // A body form's word holds head, an action: its test is on this way out.
  if (fn->type != T_NATIVE || native_shortcut(fn->w3) != f->call)
    return f->call == STEP_CALL_BODY ? run_body_form(f, p) : f->call == STEP_CALL_PICK ? run_pick_form(f, p) : nullptr;
  ShortcutCheck& sc = shortcut_checks[fn->w3];
  CtxH ctx = VAL_FUNC_ARGS(fn);
  if (sc.ctx != ctx) return nullptr;
  int32_t acc, b;
  if (!step_operand_value(f->first, &acc)) return nullptr;
  const auto* o = f->op;
  const auto* last = f->op + f->cond_ops - 1;
  Cell cond;
  for (;; o++) {
    const Cell* op = CTX_VALUE(o->ctx, o->slot);
    if (op->type != T_OP || !step_operand_value(o->right, &b) || !integer_infix(&cond, (int)op->w3, acc, b))
      return nullptr;
    if (o == last) break;
    if (cond.type != T_INTEGER) return nullptr;
    acc = VAL_INT(&cond);
  }
  if (!shortcut_blocks_typed(sc, fn, BLK_HEAD(CTX_KEYS(ctx)), f->blocks)) return nullptr;
  const Pos start = p;
  ev.evals++;
  ev.pos = start;
  count_down_checks();
  ev.calls += 1 + f->cond_ops;
  ev.evals += f->evals;
  bool truth = is_true(&cond);
  uint8_t kind = f->call;
  uint32_t end = f->end;
  // The form is not read again: the block run may drop it.
  const Cell* blocks = BLK_AT(p.ser, end - f->blocks);
  p.idx = end;
  const Cell* chosen;
  switch (kind) {
    case SC_EITHER: chosen = truth ? blocks : blocks + 1; break;
    case SC_IF: chosen = truth ? blocks : nullptr; break;
    default: chosen = truth ? nullptr : blocks; break;
  }
  Cell* r;
  if (!chosen) {
    r = set_result(NONE_CELL);
  } else {
    // A block of one plain value (`[n]`) answers it as its one step would,
    // with the same counts; nothing runs, so nothing need hold the block.
    SerH cs = VAL_SERIES(chosen);
    uint32_t ci = VAL_INDEX(chosen);
    const SeriesNode* cn = SER(cs);
    const Cell* v = ci + 1 == cn->tail ? plain_value((const Cell*)cn->data + ci) : nullptr;
    if (v) {
      ev.blocks++;
      ev.evals++;
      r = set_result(v);
    } else {
      r = run_chosen_block(cs, ci);
    }
  }
  if (ev.trace) r = trace_result(r);
  r = take_infix_ops(r, p, start);
  if (r != RESULT_CELL) *RESULT_CELL = *r;
  // As the body's loop would: a break or return ends the body (past any
  // tail it may have), a throw of an error goes to its catch point.
  if (RESULT_CELL->type == T_ERROR) {
    if (VAL_ERR_CODE(RESULT_CELL) > 2) throw_to_catch(RESULT_CELL);
    p.idx = UINT32_MAX;
  }
  return RESULT_CELL;
}

// Written into do_block (loop bodies), out of line for function bodies.
[[gnu::noinline]] static bool run_step_form(const StepForm* f, Pos& p, Cell* out) {
  return run_step_form_inline(f, p, out);
}
#endif

// ---- blocks ------------------------------------------------------------------

Cell* eval_next(Pos& pos) {
  if (fetch_expr(pos, RESULT_CELL)) return RESULT_CELL;
  return do_next_value(pos, false);
}

// Written into a function call's body, the block a shortcut chose and the
// paren step, which run most blocks: one call level fewer for each.  Those
// three come from an evaluation step that has just counted down to the
// periodic checks, so only a block run from elsewhere (a loop's body, a
// native's code) counts again: a loop of blocks without steps must still
// see the escape key and the stack limit.
[[gnu::always_inline]] static inline Cell* do_block_inline(SerH blk, uint32_t index, bool count_checks,
                                                          [[maybe_unused]] bool forms) {
  count_block_entry(blk);
  if (count_checks) count_down_checks();
#if TOVRA_RESOLVED_FORM
  // A function body that is one op chain as a whole: nothing runs in it,
  // so nothing could see it marked as walked or the position saved.  (Loop
  // bodies of that shape do not come here: see loop_pass_form.)
  const StepForm* body_form = nullptr;
  bool body_fits = false;
  if (forms && !count_checks) {
    body_form = step_form(blk);
    const StepForm* f = body_form;
    body_fits = f && f->stamp == SER(blk)->stamp && f->index == index;
    if (body_fits && f->ops && f->end == SER_TAIL(blk) && !ev.trace) {
      Pos q{blk, index};
      if (run_step_form(f, q, RESULT_CELL)) return RESULT_CELL;
    }
  }
#endif
  BlockRun run(blk);
  Pos p{blk, index};
  Cell* r = UNSET_CELL;
#if TOVRA_RESOLVED_FORM
  // Only loop and function bodies, run again and again, look for a form;
  // a paren or a chosen branch would pay the look-up for little.
  bool note = false;
  if (forms) {
    const StepForm* f = count_checks ? step_form(blk) : body_form;
    if (count_checks ? f && f->stamp == SER(blk)->stamp && f->index == index : body_fits) {
      if (count_checks) {
        if (f->ops && !ev.trace && run_step_form_inline(f, p, RESULT_CELL)) r = RESULT_CELL;
      } else if (f->ops) {
        if (!ev.trace && run_step_form(f, p, RESULT_CELL)) r = RESULT_CELL;
      } else if (f->call && !ev.trace) {
        // Call forms only in function bodies: loop bodies keep their code
        // as small as it was.
        if (Cell* t = run_call_form(f, p)) r = t;
      }
    } else {
      note = resolved_forms_on;
      if (note && !count_checks && index == 0 && SER_TAIL(blk) >= 6 && BLK_HEAD(blk)->type == T_SET_WORD)
        note_pick_form(blk);
    }
  }
#endif
  while (p.idx < SER_TAIL(blk)) {
    // Plain values and ops on plain numbers need no evaluation step, nor
    // does setting a word to one.
#if TOVRA_RESOLVED_FORM
    uint32_t at = p.idx;
#endif
    int fetched = fetch_step(p, RESULT_CELL);
    if (fetched == STEP_TAKEN) {
      r = RESULT_CELL;
#if TOVRA_RESOLVED_FORM
      // The first step, of three cells or more: an op chain.
      if (note && at == index && p.idx - at >= 3) note_step_form(blk, index, p.idx);
#endif
      continue;
    }
#if TOVRA_RESOLVED_FORM
    if (note && !count_checks && fetched == STEP_WORD_CALL && at == index) note_body_form(blk, index);
#endif
    r = fetched == STEP_WORD_CALL ? word_call_step(p) : do_next_value(p, false);
    if (r->type == T_ERROR) {
      if (VAL_ERR_CODE(r) <= 2) break;
      throw_to_catch(r);
    }
  }
  run.leave();
  // Every step answers in the result cell; only an empty block does not.
  if (r != RESULT_CELL) *RESULT_CELL = *r;
  return RESULT_CELL;
}

Cell* do_block(SerH blk, uint32_t index) { return do_block_inline(blk, index, true, true); }

// A pass of a loop whose body has a form for the whole of it.  Nothing
// runs inside such a body, so nothing could see the block marked as walked
// or the position saved, and the counts and the periodic checks are the
// block entry's own.  Tracing, or a form that no longer fits (the body
// changed, an operand no integer, an op re-set), enter the block as before.
Cell* loop_pass_form(SerH blk, uint32_t index) {
#if TOVRA_RESOLVED_FORM
  const StepForm* f = step_form(blk);
  if (f && f->ops && !ev.trace) {
    const SeriesNode* s = SER(blk);
    if (f->stamp == s->stamp && f->index == index && f->end == s->tail) {
#if TOVRA_CHECKS
      check_block_stamp(blk);
#endif
      // The loop keeps the body alive while the checks may raise.
      ev.blocks++;
      count_down_checks();
      Pos p{blk, index};
      if (run_step_form_inline(f, p, RESULT_CELL)) return RESULT_CELL;
      // Entered after all: the entry counts again.
      ev.blocks--;
      ev.stack_countdown++;
    }
  }
#endif
  return do_block(blk, index);
}

bool loop_body_whole([[maybe_unused]] SerH blk, [[maybe_unused]] uint32_t index) {
#if TOVRA_RESOLVED_FORM
  const StepForm* f = step_form(blk);
  const SeriesNode* s = SER(blk);
  return f && f->ops && f->stamp == s->stamp && f->index == index && f->end == s->tail;
#else
  return false;
#endif
}

Cell* do_global_block(SerH blk, uint32_t index) {
  bind_global_block(BLK_AT(blk, index));
  block_changed(blk);
  Cell* r = do_block(blk, index);
  *LAST_RESULT_CELL = *r;
  return r;
}

Cell* do_string(const char* text) {
  SaveMark mark;
  SerH blk = scan_source((const uint8_t*)text, strlen(text));
  save_series(blk);
  bind_global_block(BLK_HEAD(blk));
  return do_block(blk, 0);
}

// The evaluator's stacks and operator range, and where boot's natives got
// to, for the booted-heap image; and its counts, so `stats/evals` goes on
// from boot's as after a cold boot.
static const ImageSlot eval_slots[] = {
    IMAGE_SLOT(ev.op_first, IMAGE_BYTES),
    IMAGE_SLOT(ev.op_last, IMAGE_BYTES),
    IMAGE_SLOT(ev.evals, IMAGE_BYTES),
    IMAGE_SLOT(ev.calls, IMAGE_BYTES),
    IMAGE_SLOT(ev.blocks, IMAGE_BYTES),
    IMAGE_SLOT(data_stack, IMAGE_BYTES),
    IMAGE_SLOT(data_stack_node, IMAGE_NODE),
    IMAGE_SLOT(data_stack_cap, IMAGE_BYTES),
    IMAGE_SLOT(frames_node, IMAGE_NODE),
    IMAGE_SLOT(sym_catch, IMAGE_BYTES),
    IMAGE_SLOT(sym_throw, IMAGE_BYTES),
    IMAGE_SLOT(arg_cache, IMAGE_BYTES),
    IMAGE_SLOT(arg_cache_len, IMAGE_BYTES),
    IMAGE_SLOT(evaluator_made, IMAGE_BYTES),
};
static ImageSlotsRegistration eval_image_slots(eval_slots);
