// The resolved form of code: what the evaluator found the last time it took
// a step, kept beside the code so the next pass need not find it again.
//
// Words are bound to their context slot when a block is bound, so a word
// step is already one indexed read, and the value read there is the only
// guard a cached callee could have: caching it saves nothing.  What is
// still found by name at every pass is the field of an object reached
// through a path, `counter/add` or `point/x`: the object's key list is
// searched for the selector.  So the form kept is the field index of such
// a path, beside the path's own series.  The other is the steps of a
// loop body, function body, chosen block or paren, compiled (below): the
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

// The compiled form of a block from an index: its leading steps as a short
// list of ops (eval_ops.def; eval_compile.cpp makes it, eval_run.cpp runs
// it), where each word is bound and each literal, so the steps run without
// classifying the cells again.  Taken while the block keeps the stamp it
// had when it was compiled (the cells, their bindings and the length are as
// then; a node's stamp never goes back, not even when the node is freed and
// made a new series) and is run from the same index.  What the words hold
// is read at every pass: each op checks what it reads and hands the
// position back to the tree walker on any mismatch, which goes on from
// there the ordinary way.  The steps after the last op are the walker's.
enum : uint8_t {
#define EVAL_OP(name) OP_##name,
#include "kernel/eval_ops.def"
#undef EVAL_OP
  OP_COUNT
};
// The kinds of a TERM op: a literal integer, a plain value (a literal, a
// word holding data, a get-word), a paren (run from its own code), a word
// holding a function (last only: its arguments run on).
enum : uint8_t { TERM_INTEGER = 1, TERM_VALUE, TERM_PAREN, TERM_CALL, TERM_CHAINS };
// The flags of a STEP_TERMS: a term is a paren; the last term is a native
// or action's call (its CALL_NATIVE ops in the term's place); the first
// term is a word holding data (else a literal integer or a paren).
enum : uint8_t { TERMS_PAREN = 1, TERMS_NATIVE = 2, TERMS_WORD = 4 };
// The kinds of a HELD_BLOCK: its one step is plain (taken as a whole
// block's) or runs code.
enum : uint8_t { HELD_VALUE = 1, HELD_STEP };
// The kinds of an OPERAND op: a literal integer (in slot), a word, a
// get-word, any other literal the walker takes as a plain value (the cell
// at `at`; only with no op after it).
enum : uint8_t { OPERAND_INTEGER = 1, OPERAND_WORD, OPERAND_GET_WORD, OPERAND_LITERAL };
// The flags of an ARGS op: the call is through a path; the callee is head
// or tail, whose move the call makes at once; its compiled arguments are
// all it takes before its refinements (none are left to gather); head or
// tail of one chain with no op word after it (its step taken at once
// inside another call's arguments); closed, with no refinement, and the
// callee an action other than a type test (its frame goes straight to its
// datatype's handler); the callee a type test of one argument that is a
// chain (a pick's condition answers it without a frame).
enum : uint8_t {
  ARGS_PATH = 1,
  ARGS_INDEX_MOVE = 2,
  ARGS_CLOSED = 4,
  ARGS_MOVE_CHAIN = 8,
  ARGS_ACTION = 16,
  ARGS_TYPE_TEST = 32
};
// The n of the ARG_TYPES of a key without a type block (no type + 1 is it).
enum : uint16_t { NOTE_UNTYPED = 0xFFFF };
struct CodeOp {
  uint8_t code;    // OP_*
  uint8_t kind;    // STEP_VALUE: 1 when a set-word starts it; STEP_PICK: the
                   // native's kind; STEP_TERMS: TERMS_* flags;
                   // TERM: TERM_*; OPERAND: OPERAND_*
  uint16_t n;      // the ops after it that belong to it
  uint32_t at;     // the cell it stands for
  CtxH ctx;        // a word's context, 0: a literal
  uint32_t slot;   // the word's slot, the literal integer, or a stamp
};
struct CodeForm {
  uint32_t stamp;  // the block's stamp then
  uint32_t index;  // where its steps start
  uint32_t count;  // ops; 0: no step could be compiled
  bool whole;      // one STEP_VALUE that ends at the block's tail
  bool step_first; // ops, the first a step that runs code
  uint16_t first;  // the ops of the first step
  CodeOp op[1];    // count of them (at least room for one)
};
enum : uint32_t { CODE_OPS_MAX = 64 };
// The index of a form that only notes a block's first run under its stamp
// (no ops): the next run compiles it.
enum : uint32_t { CODE_FIRST_RUN = UINT32_MAX };

// One entry per block handle, as for paths.
extern uintptr_t* code_slots;
extern uint32_t code_slot_count;
inline CodeForm* code_form_of(SerH blk) {
  return blk < code_slot_count ? (CodeForm*)code_slots[blk] : nullptr;
}
// A new form of blk with room for count ops, in place of any it had (the
// old one is freed: its runner checks the block's stamp before it reads
// its form again, and a form is replaced only when that has moved on);
// null if forms are off or no memory is left for one.
CodeForm* make_code_form(SerH blk, uint32_t count);

// Drops the form of h, if any.
inline void drop_resolved_form(SerH h) {
  if (h < resolved_slot_count && resolved_slots[h]) {
    free((void*)resolved_slots[h]);
    resolved_slots[h] = 0;
  }
}

#endif
