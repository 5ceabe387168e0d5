// The resolved form of code: what the evaluator found the last time it took
// a step, kept beside the code so the next pass need not find it again.
//
// Words are bound to their context slot when a block is bound, so a word
// step is already one indexed read, and the value read there is the only
// guard a cached callee could have: caching it saves nothing.  What is
// still found by name at every pass is the field of an object reached
// through a path, `counter/add` or `point/x`: the object's key list is
// searched for the selector.  So the form kept is the field index of such
// a path, beside the path's own series.  The other is the first step of a
// loop or function body when it is a chain of integer ops (below): the
// cells need not be read and classified again, only the words' values.
//
// A form is a cache and never the truth.  It is taken only while the object
// in the path's first word has the same key list under the same change
// stamp (every change of a key list goes through block_changed), the
// selector is the same word and the key at the index is still that word;
// a key list freed and its node reused under an equal stamp fails the last
// test.  So a form says nothing about the path it was made for, only about
// live data it is checked against, and it need not go when the path's
// series does: a node reused for another path reuses its form, and the
// forms never outnumber the nodes.  (Dropping forms in free_series cost
// every freed series a table look-up.)  The value in the field is read at
// every pass.

// Built only with TOVRA_RESOLVED_FORM (the CMake option of that name);
// set_resolved_forms turns the forms off at run time, for the fuzz target
// that compares both ways of evaluating.
#pragma once
#include <cstdlib>

#include "kernel/memory.h"

#ifndef TOVRA_RESOLVED_FORM
#define TOVRA_RESOLVED_FORM 0
#endif

#if TOVRA_RESOLVED_FORM

// Where the last object reached through a `word/field` path kept the field.
struct FieldForm {
  SerH keys;          // the object's key list then
  uint32_t keys_stamp;
  uint32_t index;
  Sym sym;            // the selector as written
  Sym canon;          // and as keys hold it
};

// One entry per node handle: 0 or a form.  Reserved at the first form and
// committed page by page as entries are written; only handles of paths
// that reached a field are.
extern uintptr_t* resolved_slots;
extern uint32_t resolved_slot_count;
extern bool resolved_forms_on;
// Off drops every form and makes none until turned on again.
void set_resolved_forms(bool on);

// The form of the path series ps, or null.
inline FieldForm* field_form(SerH ps) {
  return ps < resolved_slot_count ? (FieldForm*)resolved_slots[ps] : nullptr;
}
// The form of ps, made empty (keys 0) if it had none; null if forms are
// off or no memory is left for one (the path is then found by name).
FieldForm* make_field_form(SerH ps);

// The form of a block's first step when it is a chain of integer ops,
// set into a word or not (`x: x + i // 7`, `n < 2`): where each operand and
// op word is bound, so the step is taken without reading the cells again.
// Taken while the block keeps the stamp it had when the form was made (the
// cells, their bindings and the length are as then; a node's stamp never
// goes back, not even when the node is freed and made a new series) and
// the step starts where the form says.  What the words hold is read at
// every pass: an operand that is no integer, an op word that holds no op or
// a protected target word answer no, and the ordinary step follows.
enum : uint32_t { STEP_FORM_OPS = 4 };
struct StepOperand {
  CtxH ctx;     // 0: the integer n itself
  int32_t n;    // else the slot in ctx
};
//
// The other kind (call, not 0) is a call of if, either or unless whose
// condition is such a chain and whose blocks are literal (`either n < 2
// [n] [...]`): where the callee word is bound, the condition's chain in
// first and op (cond_ops of them), how many blocks follow it.  The word's
// value is read at every pass and must still be the native of that kind;
// the chosen block is then run as the native would run it.
struct StepForm {
  uint32_t stamp;    // the block's stamp then
  uint32_t index;    // where the step starts
  uint32_t end;      // where it ends
  uint32_t ops;      // 0: no chain (nothing to try again, unless call)
  uint32_t evals;    // the steps the ordinary way counts
  bool set;          // a set-word first, target set_ctx/set_slot
  uint8_t call;      // the kind of if, either or unless; 0: no call
  uint8_t blocks;    // of a call: 1 or 2
  uint8_t cond_ops;  // of a call: the ops of its condition
  CtxH set_ctx;      // of a call: where its word is bound
  uint32_t set_slot;
  StepOperand first;
  struct {
    CtxH ctx;
    uint32_t slot;
    StepOperand right;
  } op[STEP_FORM_OPS];
  // The third kind (terms, not 0) is a block that is one expression of
  // terms joined by ops, at least one of them a call of a function written
  // in the language (`(fib n - 1) + fib n - 2`, `1 + (check first t) +
  // check second t`): where each term starts and what it is, so the block
  // runs without classifying its cells again.  A term's op is the cell
  // before it.  A paren's own stamp is kept too, since its cells are not
  // the block's.  Where a call's arguments end is found by the call
  // itself; a term found elsewhere than the form says, a word no longer
  // holding a function, an op word holding no op and tracing all go on
  // the ordinary way from there.
  uint8_t terms;
  struct {
    uint8_t kind;     // EXPR_INTEGER, EXPR_VALUE, EXPR_PAREN_CALL, EXPR_CALL
    uint32_t at;      // its index in the block
    uint32_t stamp;   // of a paren call: the paren's stamp then
  } term[STEP_FORM_OPS + 1];
  // The fourth kind (call STEP_CALL_BODY) is a whole body of the one step
  // `head either flag [insert/only tail series :value] [insert tail series
  // :value]`, the way the small base-library functions append (`append`;
  // `repend` has `reduce :value` for the value, a call of its own):
  // the chosen block's call runs straight on a frame, with no steps, and
  // the head is moved.  Taken while the block keeps its stamp, the chosen
  // block and the path in it keep the stamps noted here, the head, tail
  // and insert words (and the path's first) hold the very values noted
  // (kind, spec, arguments, routine) and either is still the either
  // native; the flag, series and value words are read live and must be
  // plain values, the series one that moves by index and every argument
  // of a type its key takes.  Anything else (a port, a type error,
  // tracing, a collection due) goes the ordinary way having done nothing,
  // and raises there as it always did.  set_ctx and set_slot: where the
  // head word is bound.
  struct {
    struct {
      SerH ser;          // the block's series, index and stamp then
      uint32_t index;
      uint32_t stamp;
      SerH path;         // of `insert/only`: the path's series and stamp
      uint32_t path_stamp;
      uint32_t refine;   // and the refinement's key; 0: a plain call
    } branch[2];         // the flag on, off
    bool reduced;        // the value is the call `reduce :value`
    Cell held[4];        // what head, insert, tail and reduce held
  } body;
};
//
// The fifth kind (call STEP_CALL_PICK) is a block's first step `w: either
// test x [f y] [g z]`, the way join starts (`value: either series? :value
// [copy value] [form :value]`): test a type test, f and g one-value calls
// (an action or native, the rest of their keys refinements), x, y and z
// words or get-words.  The test runs, then the chosen block's call on a
// frame, with no steps, and w is set.  Kept in body: branch[0] and [1] the
// blocks (no path), held[0] the test, [1] f, [2] g, [3] either; set_ctx and
// set_slot: where the either word is bound.  Taken on the same terms as
// the fourth kind; the steps after it run as ever.
enum : uint8_t { STEP_CALL_BODY = 0x80, STEP_CALL_PICK = 0x81 };
// The terms of an expression form: a literal integer (first only), any one
// cell taken as an op takes its right side (not first), a paren whose
// content starts with a word holding a function, such a word (last only:
// its arguments run on).
enum : uint8_t { EXPR_INTEGER = 1, EXPR_VALUE, EXPR_PAREN_CALL, EXPR_CALL };

// One entry per block handle, as for paths.
extern uintptr_t* step_slots;
extern uint32_t step_slot_count;
inline StepForm* step_form(SerH blk) {
  return blk < step_slot_count ? (StepForm*)step_slots[blk] : nullptr;
}
// The form of blk (left as it was, or new and zeroed); null if forms are off
// or no memory is left for one.
StepForm* make_step_form(SerH blk);

// Drops the form of h, if any.
inline void drop_resolved_form(SerH h) {
  if (h < resolved_slot_count && resolved_slots[h]) {
    free((void*)resolved_slots[h]);
    resolved_slots[h] = 0;
  }
}

#endif
