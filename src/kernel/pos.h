// An evaluation position and the routine shapes of natives and actions.
//
// An evaluation position is (block series, index), never a raw cell pointer:
// a block may be changed, and its data moved, while it is being evaluated.
#pragma once
#include "series_memory.h"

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

