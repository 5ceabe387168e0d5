// The resolved form of a code block: what the evaluator found at each
// position of a block the last times it ran it, kept beside the block so
// the next pass need not classify each cell again before choosing how to
// take the step.
//
// A form is a cache and never the truth: it holds one byte per cell,
// describing the cells as they were under the block's change stamp (see
// block_changed), and is used only while the stamp is unchanged.  Every
// write of a cell, the length or a binding bumps the stamp, so a stale form
// is never read; the evaluator asks for the form again at every step, since
// the step before may have run code that wrote the block.  What a form says
// about values (a word held something callable) is a hint: the path it
// chooses gives the same result as the other one, only at another cost.
//
// A block gets a form on its second evaluation under one stamp, so code run
// once (boot sections, most top-level scripts) pays nothing but a mark.  The
// form goes when the block's series is freed: stamps start again at 0 for a
// new series in the same node, so nothing about a block may outlive it.
//
// Built only with TOVRA_RESOLVED_FORM (the CMake option of that name, on by
// default); resolved_forms_on turns the forms off at run time, for the fuzz
// target that compares both ways of evaluating.
#pragma once
#include <cstdlib>

#include "kernel/memory.h"

#ifndef TOVRA_RESOLVED_FORM
#define TOVRA_RESOLVED_FORM 0
#endif

#if TOVRA_RESOLVED_FORM

// What a position holds, for the block loop's choice of path.
enum ResolvedStep : uint8_t {
  RS_STEP = 0,    // a full evaluation step (parens, paths, lit-words ...)
  RS_FETCH = 1,   // a literal, a word or get-word holding data, a set-word
  RS_CALL = 2,    // a word that held a function, native, action or op
};

struct ResolvedForm {
  uint32_t stamp;    // the block's stamp when the form was made
  uint32_t length;   // the block's tail then
  uint8_t at[];      // ResolvedStep per position
};

// One entry per node handle: 0, a first-pass mark (stamp << 1 | 1), or a
// form.  Reserved at the first mark and committed page by page as entries
// are written; only handles of evaluated blocks are.
extern uintptr_t* resolved_slots;
extern uint32_t resolved_slot_count;
extern bool resolved_forms_on;
// Off drops every form and makes none until turned on again.
void set_resolved_forms(bool on);

// The form of blk if it is current, else null.
inline const ResolvedForm* resolved_form(SerH blk) {
  if (blk >= resolved_slot_count) return nullptr;
  uintptr_t e = resolved_slots[blk];
  if (e & 1 || !e) return nullptr;
  const ResolvedForm* f = (const ResolvedForm*)e;
  return f->stamp == SER(blk)->stamp ? f : nullptr;
}

// At the start of a block's evaluation, when it has no current form: marks
// a first pass, makes the form on a second pass under the same stamp (a
// block changed between passes starts over, so code that rewrites itself
// on every pass never pays for forms it cannot use).  Answers the form,
// or null.
const ResolvedForm* note_block_run(SerH blk);
// free_series: the node is going, and its form with it.
inline void drop_resolved_form(SerH h) {
  if (h < resolved_slot_count && resolved_slots[h]) {
    uintptr_t e = resolved_slots[h];
    resolved_slots[h] = 0;
    if (!(e & 1)) free((void*)e);
  }
}

#endif
