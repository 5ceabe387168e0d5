// Datatype dispatch (dispatch.cpp): the words naming datatypes and actions
// and the base object that boot makes (boot.h's init_datatypes); the rows
// and the action table are typerow.h's.
#pragma once
#include "symbols.h"
#include "pos.h"

Sym action_symbol(int action);    // the word naming an action (errors, trace)
void set_action_symbol(int action, Sym s);  // boot: the global word holding it
Sym datatype_symbol(int datatype);  // the word integer! and friends
int datatype_of_symbol(Sym s);      // -1 when s is not a datatype word
[[noreturn]] Cell* action_cannot_use(Cell* args, int action);
extern CtxH base_object_context;  // parent of objects made by #[object! ...]
