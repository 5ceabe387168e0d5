// Datatype dispatch (dispatch.cpp): the boot steps that make the datatype
// words, the actions and the base object; the rows and the action table
// they fill are typerow.h's.
#pragma once
#include "symbols.h"
#include "pos.h"
#include "typerow.h"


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
