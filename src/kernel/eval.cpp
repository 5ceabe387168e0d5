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
// Short cuts.  Code is data and may change at any moment, so what is kept
// of a block (its compiled steps: eval_compile.cpp, eval_run.cpp) holds only
// while its stamp does.  Beside that, the walker does not take the general
// path where the cells at hand show it is not needed: an expression of
// literals, plain-data words, get-words and ops on numbers is answered in
// one go (fetch_expr), and if, either, unless and not run a literal block
// argument at once (call_shortcut).  Tracing turns every short cut off; the
// step counts stay those of the ordinary path.
#include "kernel/heap_image.h"
#include "boot_consts.h"
#include "eval.h"
#include "error.h"
#include "dispatch.h"
#include "fatal.h"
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
#include "kernel/eval_protocol.h"
#include "kernel/eval_path.h"
#include "kernel/resolved.h"
#include "kernel/scan.h"
#include "platform/signals.h"
#include "types/number.h"
#include "types/series.h"
#include "kernel/eval_calls.h"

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
SeriesNode* frames_node = nullptr;
enum : uint32_t { DATA_STACK_CELLS = 128 * 1024 };

// The shortcut kind and check of each routine (eval_protocol.h).
std::vector<uint8_t> native_shortcuts(1, SC_NONE);
std::vector<ShortcutCheck> shortcut_checks(1, ShortcutCheck{});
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

static void reset_shortcut_rows() {
  native_shortcuts.assign(1, SC_NONE);
  shortcut_checks.assign(1, ShortcutCheck{});   // a row stays its routine's
}

static void add_shortcut_row(NativeFn fn) {
  native_shortcuts.push_back(shortcut_of_routine(fn));
  shortcut_checks.push_back(ShortcutCheck{});
}

// Filled before anything runs: the edition registers its routines first.
static const bool routine_rows_filled = (routine_rows = {reset_shortcut_rows, add_shortcut_row}, true);

static Sym sym_catch = 0, sym_throw = 0;

void init_evaluator_state() {
  record_stack_limits();
  if (!type_rows_ready()) init_type_action_table();
  set_none(&ev.func_word);
  ev.pos = Pos{0, 0};
  ev.trace = ev.trace_functions = false;
  ev.trace_depth = 0;
  ev.evals = ev.calls = ev.blocks = 0;
  ev.stack_countdown = STEPS_PER_CHECK;
  ev.escape_countdown = CHECKS_PER_POLL;
  stack_overflowed = false;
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

uint32_t call_frame_depth() { return SER_TAIL(call_frames()); }

static void push_frame_entry(CtxH ctx, SerH displaced, uint32_t flags) {
  SeriesNode* n = frames_node;
  uint32_t t = n->tail;
  Cell* e = (Cell*)n->data + t;
  set_cell(e, T_OBJECT, ctx, displaced, flags);
  n->tail = t + 1;
  set_end(e + 1);
}

// A first call's entry: the function's cell, marked.  A function call's
// entries leave the end cell where it was: nothing reads the stack past its
// tail, and the pop writes the end where the tail goes back to.
static inline void push_first_call_entry(const Cell* func) {
  SeriesNode* n = frames_node;
  uint32_t t = n->tail;
  Cell* e = (Cell*)n->data + t;
  copy_cell_words(e, func);
  e->spare = CALL_FIRST;
  n->tail = t + 1;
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

// ---- argument gathering ----------------------------------------------------

// A routine out of line and never cloned with its arguments split (a cell
// argument passed by value on the stack, a seventh argument there).
// (Clang, which builds the fuzz targets, makes no such clones and has no
// noipa.)
#if defined(__clang__)
#define NO_CLONES [[gnu::noinline]]
#else
#define NO_CLONES [[gnu::noipa]]
#endif

// One whole expression of plain values and ops on plain numbers (`n`,
// `n - 1`, `x + i // 7`), answered into out without an evaluation step:
// the same result and counts the steps would give, and no error is
// possible on the way.  Anything else answers false having consumed and
// counted nothing (the ops are pure, so the steps may redo the work).
NO_CLONES static bool fetch_infix_chain_any(Pos& pos, Cell* out, const Cell* data, uint32_t k, uint32_t tail,
                                            const Cell* v) {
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
  ev.evals += 1 + ops;
  pos.idx = k;
  ev.calls += ops;
  return true;
}

// Chains whose first value is an integer (`n - 1`, `n < 2`, `x + i // 7`),
// in a routine that calls nothing and keeps few values, so it saves few
// registers.  Such a chain is taken only while every operand is an integer
// and only its last op may answer a logic, as the routine above would take
// it.
[[gnu::noinline]] static bool fetch_integer_chain(Pos& pos, Cell* out, const Cell* data, uint32_t k,
                                                  uint32_t tail, const Cell* v) {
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
    ev.evals += 1 + ops;
    pos.idx = at + 2;
    ev.calls += ops;
    return true;
  }
}

// The usual chain, one op and an integer on both sides of it (`n - 1`,
// `i < n` with i and n holding integers) and no word after it that could
// be another op, taken in a routine that keeps fewer values still, as
// fetch_integer_chain would take it (the checks that answer false are its
// own, in another order); a word after the chain goes on to that routine,
// a decimal first value to the one above.
[[gnu::noinline]] static bool fetch_infix_chain(Pos& pos, Cell* out, const Cell* data, uint32_t k,
                                                uint32_t tail, const Cell* v) {
  if (v->type != T_INTEGER) return fetch_infix_chain_any(pos, out, data, k, tail, v);
  const Cell* w = data + k;
  if ((w->flags & CF_UNBOUND) || k + 1 >= tail) return false;
  int32_t b;
  if (w[1].type == T_INTEGER) {
    b = VAL_INT(w + 1);
  } else {
    if ((w[1].type != T_WORD && w[1].type != T_GET_WORD) || (w[1].flags & CF_UNBOUND)) return false;
    const Cell* right = CTX_VALUE(VAL_WORD_CTX(w + 1), VAL_WORD_INDEX(w + 1));
    if (right->type != T_INTEGER) return false;
    b = VAL_INT(right);
  }
  if (k + 2 < tail && w[2].type == T_WORD) return fetch_integer_chain(pos, out, data, k, tail, v);
  const Cell* op = CTX_VALUE(VAL_WORD_CTX(w), VAL_WORD_INDEX(w));
  if (op->type != T_OP || !integer_infix<true>(out, (int)op->w3, VAL_INT(v), b)) return false;
  ev.evals += 2;
  pos.idx = k + 2;
  ev.calls++;
  return true;
}

// fetch_expr with trace seen off and the block's cells at hand (data,
// tail): a call's arguments read them once.
[[gnu::always_inline]] static inline bool fetch_expr_in(Pos& pos, Cell* out, const Cell* data, uint32_t tail) {
  uint32_t i = pos.idx;
  if (i >= tail) return false;
  const Cell* v = plain_value(data + i);
  if (!v) return false;
  uint32_t k = i + 1;
  if (k < tail && is_op_word(data + k)) return fetch_infix_chain(pos, out, data, k, tail, v);
  *out = *v;
  pos.idx = k;
  ev.evals++;
  return true;
}

[[gnu::always_inline]] static inline bool fetch_expr(Pos& pos, Cell* out) {
  SeriesNode* s = SER(pos.ser);
  if (pos.idx >= s->tail || ev.trace) return false;
  return fetch_expr_in(pos, out, (const Cell*)s->data, s->tail);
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
    if (!word_value_plain(t)) return STEP_EVALUATE;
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

[[gnu::noinline]] const Cell* key_types_moved(SerH spec, const Cell* key) {
  uint32_t tail = SER_TAIL(spec);
  for (uint32_t i = 0; i + 1 < tail; i++) {
    const Cell* c = BLK_AT(spec, i);
    if (c->type == key->type && VAL_CANON(c) == key->w3 && c[1].type == T_BLOCK) return c + 1;
  }
  return nullptr;
}

[[gnu::noinline]] bool type_cells_accept(const Cell* c, uint8_t t) {
  for (; c->type != T_END; c++)
    if (c->type == T_DATATYPE && datatype_cell_accepts(c, t)) return true;
  return false;
}

// end_ok: an unevaluated argument met the end of the block (it gets unset);
// missing: an evaluated argument found nothing left to evaluate.  No
// clone with its arguments split: that one took a seventh on the stack,
// and every routine gathering arguments then kept a frame pointer.
NO_CLONES void check_arg_slow(const Cell* func, const Cell* key, const Cell* arg,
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
Cell* gather_args(const Cell* func, Cell* vals, Pos& pos, const Cell* fword,
                         const Cell* refs, const Pos& call_pos, uint32_t first) {
  CtxH ctx = VAL_FUNC_ARGS(func);
  const Cell* keys = BLK_HEAD(CTX_KEYS(ctx));
  uint32_t n = CTX_LEN(ctx);
  if (Cell* thrown = gather_run(func, keys, n, vals, pos, fword, call_pos, first)) return thrown;
  if (!refs || refs->type == T_END) return nullptr;
  return gather_refinements(func, keys, n, vals, pos, fword, refs, call_pos);
}

struct CodeOp;   // a compiled call's ops (forms only)
#if TOVRA_RESOLVED_FORM
// Argument i of a compiled call (CALL_FUNCTION) whose note does not say
// its type passes: check_arg's full check, the type noted when it passes.
[[gnu::noinline]] void check_arg_note(const Cell* func, uint32_t i, const Cell* arg, const Cell* fword,
                                             CodeOp* note) {
  const Cell* key = BLK_HEAD(CTX_KEYS(VAL_FUNC_ARGS(func))) + i;
  check_arg(func, key, arg, fword, false, false);
  if (key->w2) note_type(note, func, key, arg->type);
}

// Argument i of a compiled call, in vals[i], checked against its note.
[[gnu::always_inline]] static inline void check_noted(const Cell* func, Cell* vals, uint32_t i, const Cell* fword,
                                                      CodeOp* notes) {
  const uint8_t t = vals[i].type;
  const CodeOp* note = notes + i;
  if (note->n == NOTE_UNTYPED ? t > T_ERROR : noted(note, t)) return;
  check_arg_note(func, i, vals + i, fword, notes + i);
}

// gather_plain for the CALL_FUNCTION at op, its callee and spec as
// compiled (function_call saw to it): its leading argument words, as many
// as it has notes, checked against them.  Trace is off and no plain
// argument runs code, so the block's cells are read once and the spec's
// stamp not again.  Chains: the leading arguments compiled as chains (ARGS'
// at of them) follow the notes, one of one op taken from its ops.
template <bool Chains>
[[gnu::always_inline]] static inline uint32_t gather_noted(const Cell* func, Cell* vals, Pos& pos,
                                                           const Cell* fword, const CodeOp* op) {
  const uint32_t noted_n = op->n;
  CodeOp* notes = const_cast<CodeOp*>(op + AT_NOTES);
  const SeriesNode* s = SER(pos.ser);
  const Cell* data = (const Cell*)s->data;
  const uint32_t tail = s->tail;
  uint32_t i = 0;
  if constexpr (Chains) {
    const uint32_t chains = op[AT_ARGS].at;
    for (const CodeOp* a = notes + noted_n; i < chains; a += 1 + 2 * a->n, i++) {
      // From its ops only where it starts as compiled.
      if (!(pos.idx == a->at && one_op_arg(a, pos, vals + i)) && !fetch_expr_in(pos, vals + i, data, tail)) return i;
      check_noted(func, vals, i, fword, notes);
    }
  }
  const auto take = [&](uint32_t k) __attribute__((always_inline)) {
    if (!fetch_expr_in(pos, vals + k, data, tail)) return false;
    check_noted(func, vals, k, fword, notes);
    return true;
  };
  // The first two apart: a loop from the first kept its counters on the stack.
  if (i < noted_n && take(i) && ++i < noted_n && take(i)) for (++i; i < noted_n && take(i); i++) {}
  return i;
}

// Whether a CALL_FUNCTION at op has arguments left to gather after the
// first done.
[[gnu::always_inline]] static inline bool noted_open(const CodeOp* op, uint32_t done) {
  return done < op->n || !(op[AT_ARGS].kind & ARGS_CLOSED);
}
#endif

// The leading arguments that are plain expressions (a literal, a word
// holding data, `n - 1`), taken inline since most function calls have only
// such arguments; answers how many.  The rest, and refinements, go through
// gather_args from there.
[[gnu::always_inline]] static inline uint32_t gather_plain(const Cell* func, const Cell* keys, uint32_t n, Cell* vals, Pos& pos,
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
template <CallNotes Noted = NOTES_NONE>
static inline Cell* gather_all(const Cell* func, CtxH ctx, uint32_t n, Cell* vals, Pos& pos, const Cell* fword,
                               const Cell* refs, const Pos& call_pos, [[maybe_unused]] const CodeOp* op = nullptr) {
#if TOVRA_RESOLVED_FORM
  if constexpr (Noted != NOTES_NONE) {
    uint32_t done = gather_noted<Noted == NOTES_CHAINS>(func, vals, pos, fword, op);
    return noted_open(op, done) ? gather_args(func, vals, pos, fword, refs, call_pos, done) : nullptr;
  }
#endif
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
// That number and the range of types it takes (none: an empty one) are
// kept by the spec's handle under the spec's stamp (a later series in the
// node never has it): the scan was most of a test's cost.
struct TypeTestNote {
  SerH spec;   // 0: none noted
  uint32_t stamp;
  int32_t dt;
  uint8_t lo, hi;
};
static TypeTestNote type_test_notes[64];
[[gnu::noinline, gnu::cold]] static const TypeTestNote& type_test_note(TypeTestNote& n, SerH spec, uint32_t stamp) {
  n = {spec, stamp, -1, 1, 0};
  for (const Cell* c = BLK_HEAD(spec); c->type != T_END; c++)
    if (c->type == T_INTEGER) {
      n.dt = VAL_INT(c);
      const TypesetRange r = typeset_range(n.dt);
      if (r.hi) n.lo = r.lo, n.hi = r.hi;
      break;
    }
  return n;
}

Cell* answer_type_test(const Cell* func, const Cell* arg) {
  const SerH spec = VAL_FUNC_SPEC(func);
  const uint32_t stamp = SER(spec)->stamp;
  const TypeTestNote* n = &type_test_notes[spec & 63];
  if (n->spec != spec || n->stamp != stamp) n = &type_test_note(type_test_notes[spec & 63], spec, stamp);
  return result_logic(arg->type == n->dt || (arg->type >= n->lo && arg->type <= n->hi));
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

// `head` and `tail`, the moves most base-library functions make: the one
// argument taken as gather_run takes it, then a string's, block's or hash's index
// moved at once, with no frame and no dispatch (the same move the series
// handler makes).  Any other value runs the action on a frame as usual.
[[gnu::noinline]] Cell* call_index_move(const Cell* func, Pos& pos, const Cell* fword, const Pos& call_pos) {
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
  return index_move_answer(func, arg, false, pos);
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

static inline Cell* do_block_inline(SerH blk, uint32_t index, bool count_checks, bool forms = false,
                                   bool rooted = false, bool body = false);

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
// a block!, noted under the epoch.
[[gnu::noinline]] bool shortcut_blocks_check(ShortcutCheck& sc, const Cell* func, uint32_t blocks) {
  SerH spec = VAL_FUNC_SPEC(func);
  const Cell* keys = BLK_HEAD(CTX_KEYS(VAL_FUNC_ARGS(func)));
  sc.blocks_ok = false;
  for (uint32_t k = 0; k < blocks; k++) {
    if (!keys[k + 1].w2) continue;
    const Cell* types = key_types(func, keys + k + 1);
    if (!types || !type_block_accepts(types, T_BLOCK)) return false;
    SER(VAL_SERIES(types))->flags |= SF_NOTED;
  }
  SER(spec)->flags |= SF_NOTED;
  sc.spec = spec;
  sc.epoch = type_note_epoch;
  sc.blocks_ok = true;
  return true;
}

__attribute__((noinline)) static Cell* call_shortcut(uint8_t kind, const Cell* func, Pos& pos, const Cell* fword,
                           const Pos& call_pos) {
  CtxH ctx = VAL_FUNC_ARGS(func);
  uint32_t blocks = kind == SC_EITHER ? 2u : kind == SC_NOT ? 0u : 1u;
  if (shortcut_checks[func->w3].ctx != ctx) {
    if (!shortcut_layout_fits(kind, ctx, blocks)) return call_native_or_action(func, pos, fword, nullptr, call_pos);
    shortcut_checks[func->w3] = ShortcutCheck{ctx, false, 0, 0, {}};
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
  if (literal && !shortcut_blocks_typed(shortcut_checks[func->w3], func, blocks)) literal = false;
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

Cell* resolve_function_exit(const Cell* func, const Pos& call_pos) {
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

// A recursive call (the context is busy) gathers its arguments while the
// running call's values are still installed, since the argument expressions
// are the caller's code and read the caller's words; only then are the
// running values put aside above the function's cell and the new ones
// copied in.  Leading plain ones (they run no code) go into a local array;
// the rest, and refinements, on the data stack.  Answers a break, return
// or throw met while gathering them (the caller's, not this function's),
// else null.
enum : uint32_t { RECURSIVE_LOCAL_ARGS = 4 };
template <CallNotes Noted = NOTES_NONE>
static inline Cell* gather_recursive(const Cell* func, CtxH ctx, uint32_t n, Pos& pos, const Cell* fword,
                                     const Cell* refs, const Pos& call_pos, [[maybe_unused]] const CodeOp* op = nullptr) {
  const Cell* keys = BLK_HEAD(CTX_KEYS(ctx));
  Cell local[RECURSIVE_LOCAL_ARGS];
  uint32_t done = 0;
  if (n <= RECURSIVE_LOCAL_ARGS) {
    bool closed;
#if TOVRA_RESOLVED_FORM
    if constexpr (Noted != NOTES_NONE) {
      done = gather_noted<Noted == NOTES_CHAINS>(func, local, pos, fword, op);
      closed = !noted_open(op, done);
    } else
#endif
    {
      done = gather_plain(func, keys, n, local, pos, fword);
      closed = done == n || keys[done].type == T_REFINEMENT;
    }
    if (!refs && closed) {
      install_recursive_values(func, ctx, local, done, n);
      return nullptr;
    }
  }
  // The function's cell above the arguments keeps it alive while they run code.
  DataMark mark;
  Cell* vals = push_frame(n + 1);
  copy_cell_words(vals + n, func);
  for (uint32_t i = 0; i < done; i++) copy_cell_words(vals + i, local + i);
  // A throw met on the way is in the frame, which goes when this returns.
  if (Cell* thrown = gather_args(func, vals, pos, fword, refs, call_pos, done)) return set_result(thrown);
  install_recursive_values(func, ctx, vals, n, n);
  return nullptr;
}

// depth: the call-frame stack's depth before the call; the entries are
// popped here, however the call ends short of an exception.
template <bool Compiled, CallNotes Noted = NOTES_NONE>
static Cell* call_function(const Cell* func, Pos& pos, const Cell* fword,
                           const Cell* refs, const Pos& call_pos, uint32_t depth, const CodeOp* op = nullptr) {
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
  // The body, run once the arguments are in, and the entries popped: a
  // copy for each kind of call, which then needs no flag to say which,
  // but for calls of chains, whose one-argument recursion kept fewer of its
  // values in registers in the routine that had three.
  // The body is kept by the function's cell on the call-frame stack.
  const bool busy = CTX(ctx)->flags & CTXF_BUSY;
  const auto run_body = [&](bool recursive, uint32_t k) __attribute__((always_inline)) {
    copy_cell_words(&ev.func_word, fword);
    Cell* r = do_block_inline(func->w3, 0, false, true, Compiled, Compiled);   // already in RESULT_CELL
    pop_function_frames(depth, ctx, k, recursive);
    return r;
  };
  if (busy) {
#if TOVRA_RESOLVED_FORM
    // The usual recursion, one argument that is a chain of one op, on a
    // path of its own, where its one value is known at every step.
    Cell arg;
    if (Noted == NOTES_CHAINS && n == 1 && !refs && pos.idx == op[AT_NOTES + 1].at &&
        one_op_arg(op + AT_NOTES + 1, pos, &arg)) {
      // An integer or a logic: a key without a type block takes either.
      if (op[AT_NOTES].n != NOTE_UNTYPED) check_noted(func, &arg, 0, fword, const_cast<CodeOp*>(op + AT_NOTES));
      install_recursive_values(func, ctx, &arg, 1, 1);
      return run_body(true, 1);
    }
#endif
    if (Cell* thrown = gather_recursive<Noted>(func, ctx, n, pos, fword, refs, call_pos, op)) {
      set_result(thrown);
      pop_call_frames(depth);
      return nullptr;
    }
    if constexpr (Noted != NOTES_CHAINS) return run_body(true, n);
  } else {
    CTX(ctx)->flags |= CTXF_BUSY;
    push_first_call_entry(func);
    Cell* vals = BLK_HEAD(CTX(ctx)->values);
    fill_none(vals, n);
    if (Cell* thrown = gather_all<Noted>(func, ctx, n, vals, pos, fword, refs, call_pos, op)) {
      set_result(thrown);
      pop_call_frames(depth);
      return nullptr;
    }
    if constexpr (Noted != NOTES_CHAINS) return run_body(false, n);
  }
  return run_body(busy, n);
}

// func and fword are the caller's own copies (not cells of a series).
// Written into do_next_value, where most function calls start.
template <bool Compiled = false, CallNotes Noted = NOTES_NONE>
[[gnu::always_inline]] static inline Cell* run_function(const Cell* func, Pos& pos, const Cell* fword, const Cell* refs,
                          const Pos& call_pos, const CodeOp* op = nullptr) {
  CallGuard<Compiled> guard;
  // The frame is popped (in call_function) before the exit rules look at
  // the result; popping touches no result cell.  A throw met while
  // gathering the arguments belongs to the caller, so only a body that ran
  // applies the function's exit rules.
  Cell* r = call_function<Compiled, Noted>(func, pos, fword, refs, call_pos, guard.depth, op);
  guard.popped = true;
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
  if (trace_guard.on) trace_call_enter(&fword, ev.trace_depth++);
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
  CallGuard<> guard;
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
Cell* do_infix_op(const Cell* op, const Cell* left, Pos& pos) {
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
[[gnu::noinline]] Cell* word_call_step(Pos& pos) {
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
    r = kind ? call_shortcut(kind, &fn, pos, &v, start) : call_native_inline(&fn, pos, &v, nullptr, start);
  }
  if (ev.trace) r = trace_result(r);
  r = take_infix_ops(r, pos, start);
  if (r != RESULT_CELL) *RESULT_CELL = *r;
  return RESULT_CELL;
}

// ---- blocks ------------------------------------------------------------------

bool fetch_value(Pos& pos, Cell* out) { return fetch_expr(pos, out); }

Cell* eval_next(Pos& pos) {
  if (fetch_expr(pos, RESULT_CELL)) return RESULT_CELL;
  return do_next_value(pos, false);
}

// The steps of a block from p on, r the result so far.
[[gnu::always_inline]] static inline Cell* walk_steps(Pos& p, Cell* r) {
  while (p.idx < SER_TAIL(p.ser)) {
    // Plain values and ops on plain numbers need no evaluation step, nor
    // does setting a word to one.
    int fetched = fetch_step(p, RESULT_CELL);
    if (fetched == STEP_TAKEN) {
      r = RESULT_CELL;
      continue;
    }
    r = fetched == STEP_WORD_CALL ? word_call_step(p) : do_next_value(p, false);
    if (r->type == T_ERROR) {
      if (VAL_ERR_CODE(r) <= 2) break;
      throw_to_catch(r);
    }
  }
  return r;
}

struct CodeForm;
// A block's steps from index: its form's (f, when it has one), then the
// walker's for the rest.
[[gnu::always_inline]] static inline Cell* block_steps([[maybe_unused]] const CodeForm* f, SerH blk,
                                                      uint32_t index) {
  Pos p{blk, index};
  Cell* r = UNSET_CELL;
#if TOVRA_RESOLVED_FORM
  // A form is looked up only with trace off.
  if (f && f->count && !f->whole) r = run_form(f, p, r, true);
#endif
  return walk_steps(p, r);
}

// Written into a function call's body, the block a shortcut chose and the
// paren step, which run most blocks: one call level fewer for each.  Those
// three come from an evaluation step that has just counted down to the
// periodic checks, so only a block run from elsewhere (a loop's body, a
// native's code) counts again: a loop of blocks without steps must still
// see the escape key and the stack limit.  forms: run from the block's
// compiled code (loop and function bodies, and the blocks compiled code
// runs), which takes the steps it can and leaves the rest to the loop.
// rooted: something the collector marks keeps the block (a function's
// body, by its cell on the call-frame stack), so it needs no record.
// body: a function's body (rooted), whose form's first op is most often a
// step that runs code: that step is taken first, as a chosen block's is.
[[gnu::always_inline]] static inline Cell* do_block_inline(SerH blk, uint32_t index, bool count_checks,
                                                          [[maybe_unused]] bool forms, bool rooted,
                                                          [[maybe_unused]] bool body) {
  count_block_entry(blk);
  if (count_checks) count_down_checks();
  const CodeForm* f = nullptr;
#if TOVRA_RESOLVED_FORM
  if (forms && !ev.trace) {
    f = code_form(blk, index);
    if (body && f && f->step_first) return body_steps(f, blk, index);
    // One plain step as a whole: nothing runs in it, so nothing could see
    // the block marked as walked or the position saved.
    if (f && f->whole && run_whole_step(f, blk, RESULT_CELL)) return RESULT_CELL;
  }
#endif
  static_assert(sizeof(Pos) == sizeof(uint64_t), "a position is one word");
  uint64_t saved;   // ev.pos as one word: a Pos copy moved its halves one by one
  memcpy(&saved, &ev.pos, sizeof saved);
  Cell* r;
  if (rooted) {
    r = block_steps(f, blk, index);
  } else {
    Walking walk(blk);
    r = block_steps(f, blk, index);
  }
  memcpy(&ev.pos, &saved, sizeof saved);
  // Every step answers in the result cell; only an empty block does not.
  if (r != RESULT_CELL) *RESULT_CELL = *r;
  return RESULT_CELL;
}

Cell* do_block(SerH blk, uint32_t index) { return do_block_inline(blk, index, true, true); }

// A loop's pass: its body is the loop's argument or the copy it keeps on
// the save stack, both marked by the collector, so it needs no record.
Cell* do_loop_pass(SerH blk, uint32_t index) { return do_block_inline(blk, index, true, true, true); }

// The steps of a block whose entry is counted, the walker's way.
[[gnu::noinline]] Cell* walk_block(SerH blk, uint32_t index) {
  BlockRun run(blk);
  Pos p{blk, index};
  Cell* r = walk_steps(p, UNSET_CELL);
  run.leave();
  if (r != RESULT_CELL) *RESULT_CELL = *r;
  return RESULT_CELL;
}

Cell* run_block_code(SerH blk, uint32_t index) { return do_block_inline(blk, index, false, true); }

[[gnu::noinline]] Cell* walk_rest(Pos& p, Cell* r) { return walk_steps(p, r); }

// The call compiled code makes, with the call itself written in (one call
// level fewer for every function called from compiled code).
[[gnu::flatten]] Cell* call_function_at(const Cell* fn, Pos& p, const Cell* word, const Pos& start) {
  return run_function<true>(fn, p, word, nullptr, start);
}

#if TOVRA_RESOLVED_FORM
// The call a TERM_CHAINS at op makes while its word holds the callee held
// there, its spec as compiled: its arguments as a CALL_CHAINS takes them
// (the usual recursion has a routine of its own, call_function_noted).
[[gnu::noinline, gnu::flatten]] Cell* noted_call_any(const Cell* fn, Pos& p, const Cell* word, const Pos& start,
                                                     const CodeOp* op) {
  return run_function<true, NOTES_CHAINS>(fn, p, word, nullptr, start, op);
}

// A function's body entered as a call enters it, its entry counted and its
// form (f, null with trace on) looked up, when that form's first op is no
// step that runs code.
Cell* body_from_form(const CodeForm* f, SerH blk) {
  if (f && f->whole && run_whole_step(f, blk, RESULT_CELL)) return RESULT_CELL;
  uint64_t saved;
  memcpy(&saved, &ev.pos, sizeof saved);
  Cell* r = block_steps(f, blk, 0);
  memcpy(&ev.pos, &saved, sizeof saved);
  if (r != RESULT_CELL) *RESULT_CELL = *r;
  return RESULT_CELL;
}

// A CALL_FUNCTION, as call_step takes a STEP_CALL, while the word holds
// the function held in the op after it: its leading arguments checked
// against the notes after that, the step and the call in one routine
// (a CALL_CHAINS: some taken from their chains' ops).
// Anything else goes to call_step.
template <CallNotes Noted>
[[gnu::always_inline]] static inline Cell* noted_call(const CodeOp* op, Pos& p, uint32_t stamp) {
  const Cell* fv = CTX_VALUE(op->ctx, op->slot);
  if (tracing() || !same_callee(fv, op + AT_HELD) || spec_stamp_of(fv) != op[AT_ARGS].slot || (gc.pending && !gc_blocker))
    return call_step(op, p, stamp);
  return function_step(fv, p, [&](const Cell* fn, const Cell* word, const Pos& start) {
    return run_function<true, Noted>(fn, p, word, nullptr, start, op);
  });
}
[[gnu::flatten]] Cell* function_call(const CodeOp* op, Pos& p, uint32_t stamp) { return noted_call<NOTES_TYPED>(op, p, stamp); }
[[gnu::flatten]] Cell* chains_call(const CodeOp* op, Pos& p, uint32_t stamp) { return noted_call<NOTES_CHAINS>(op, p, stamp); }
#endif

#if TOVRA_RESOLVED_FORM
// A whole form that is an operand alone, run into the result cell.
[[gnu::noinline]] static bool whole_operand_step(const CodeForm* f, SerH blk) {
  return run_whole_step(f, blk, RESULT_CELL);
}
#endif

// A pass of a loop whose body compiled to one plain step as a whole: the
// block entry's counts and checks, then the step, with no call level of
// its own; the block entered as ever when the form no longer fits.
Cell* loop_pass_form(SerH blk, uint32_t index) {
#if TOVRA_RESOLVED_FORM
  const CodeForm* f = code_form_of(blk);
  const SeriesNode* s = SER(blk);
  if (f && !ev.trace && f->stamp == s->stamp && f->index == index) {
    if (f->whole) {
      count_block_entry(blk);
      count_down_checks();
      // A chain here, an operand alone out of line: the operand's kinds
      // cost the chain registers it would keep.
      if (f->op->n ? value_step(f->op, BLK_HEAD(blk), RESULT_CELL, true, true) : whole_operand_step(f, blk))
        return RESULT_CELL;
      // Entered after all, its entry counted once.
      return walk_block(blk, index);
    }
    // No steps at all: the entry's counts and checks, and the block's
    // value, unset.
    if (index >= s->tail) {
      count_block_entry(blk);
      count_down_checks();
      set_unset(RESULT_CELL);
      return RESULT_CELL;
    }
  }
#endif
  return do_loop_pass(blk, index);
}

#if !TOVRA_RESOLVED_FORM
// No forms: every pass is the walker's (eval_run.cpp runs them from forms).
Cell* count_passes_form(SerH blk, uint32_t index, CtxH, uint32_t, int32_t) { return do_loop_pass(blk, index); }
Cell* count_passes_code(SerH blk, uint32_t index, CtxH, uint32_t, int32_t) { return do_loop_pass(blk, index); }
Cell* loop_pass_code(SerH blk, uint32_t index) { return do_loop_pass(blk, index); }
Cell* loop_passes_code(SerH blk, uint32_t index, int32_t* left) { return --*left, do_loop_pass(blk, index); }
#endif

LoopPass loop_body_pass([[maybe_unused]] SerH blk, [[maybe_unused]] uint32_t index) {
#if TOVRA_RESOLVED_FORM
  const CodeForm* f = code_form_of(blk);
  if (f && f->stamp == SER(blk)->stamp && f->index == CODE_FIRST_RUN) return nullptr;
  if (!f || f->stamp != SER(blk)->stamp || f->index != index) return do_loop_pass;
  return f->whole || index >= SER_TAIL(blk) ? loop_pass_form : f->count ? loop_pass_code : do_loop_pass;
#else
  return do_loop_pass;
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
