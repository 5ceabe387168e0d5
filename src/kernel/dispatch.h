// Datatype dispatch (dispatch.cpp): the action table and the boot steps
// that make the datatype words, the actions and the base object.
#pragma once
#include "words.h"
#include "pos.h"

extern ActionFn type_action_table[T_MAX];
// The core's rows; the edition's registration starts with them, before the
// rows from above the core are put in (so the evaluator's start leaves a
// filled table alone).
void init_type_action_table();
bool type_rows_ready();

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
