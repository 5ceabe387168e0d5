// The call-frame stack's entries as a function call pushes and pops them,
// shared by the walker (eval.cpp) and the usual recursion's call
// (eval_recursion.cpp).
// Kernel only.
#pragma once
#include "kernel/eval.h"
#include "kernel/eval_frames.h"
#include "types/series.h"

// The call-frame stack's node (eval.cpp).
extern SeriesNode* frames_node;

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

static inline SerH call_frames() { return VAL_SERIES(CALL_FRAMES_CELL); }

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

// The same for a call's own end, where most functions have a few
// arguments: those straight through, with no loop around them.
[[gnu::always_inline]] static inline void restore_call_values(CtxH ctx, const Cell* saved, uint32_t n) {
  Cell* cv = BLK_HEAD(CTX(ctx)->values);
  // One argument (the usual recursion) before the table the switch jumps
  // through.
  if (n == 1) {
    copy_cell_words(cv, saved);
    return;
  }
  switch (n) {
    case 4: copy_cell_words(cv + 3, saved + 3); [[fallthrough]];
    case 3: copy_cell_words(cv + 2, saved + 2); [[fallthrough]];
    case 2: copy_cell_words(cv + 1, saved + 1); [[fallthrough]];
    case 1: copy_cell_words(cv, saved); [[fallthrough]];
    case 0: return;
    default:
      for (uint32_t i = 0; i < n; i++) copy_cell_words(cv + i, saved + i);
  }
}

// Pops this call's entries and restores the running function's word however
// the call ends, normally or by an exception passing through (the normal
// ends pop the entries themselves, so any left here are being unwound).
// (The trace depth needs no keeping here: each traced call puts back its
// own, and a catch point puts back the one it saved.)
// Words: the word copied as two whole words (a Cell copy moved its
// header's bytes one by one; the walker's calls were quicker without).
// popped: the normal end has popped the entries (pop_call_frames), so only
// an exception passing through reads the stack's depth again.
template <bool Words = false>
struct CallGuard {
  uint32_t depth;
  bool popped = false;
  Cell func_word;
  CallGuard() : depth(frames_depth()) {
    if (Words) copy_cell_words(&func_word, &ev.func_word);
    else func_word = ev.func_word;
  }
  ~CallGuard() {
    if (!popped && frames_depth() > depth) unwind_call_frames(depth, true);
    if (Words) copy_cell_words(&ev.func_word, &func_word);
    else ev.func_word = func_word;
  }
};

// A recursive call's arguments, gathered in vals: the running call's values
// go onto the call-frame stack and the new ones into the context; only the
// first `given` of vals are given, the rest become none.  The function's
// cell goes on top as the entry (whatever held the function kept its spec
// and body alive until now: no code has run since, or it is in vals' frame).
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
  uint32_t top = at + n + 1;
  if (n < CALL_SAVED_MAX) {
    copy_cell_words(e, func);
    e->lflags = (uint8_t)n;
    e->spare = CALL_SAVED;
  } else {
    set_cell(e, T_OBJECT, ctx, n, CFR_SAVED);
    copy_cell_words(++e, func);
    e->spare = 0;
    top++;
  }
  f->tail = top;
}

// A call's own entries popped once its body ran, the call's kind known:
// the running call's values back (recursive) or the busy flag cleared.
// The stack as anything else left it takes the full unwind.
[[gnu::always_inline]] static inline void pop_function_frames(uint32_t depth, CtxH ctx, uint32_t n,
                                                              bool recursive) {
  SeriesNode* f = frames_node;
  uint32_t t = f->tail;
  Cell* at = (Cell*)f->data + depth;
  if (recursive ? t == depth + n + 1 && n < CALL_SAVED_MAX : t == depth + 1) {
    if (recursive) restore_call_values(ctx, at, n);
    else CTX(ctx)->flags &= ~CTXF_BUSY;
    f->tail = depth;
    set_end(at);
    return;
  }
  unwind_call_frames(depth);
}
