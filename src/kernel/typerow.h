// The datatype rows (typerow.cpp): everything the kernel asks of a datatype, one record
// per datatype family, defined in the family's own file beside its action
// handler and named by its line in datatypes.def.
//
// The collector, mold, the comparison order, the hash index and the
// scanner's construction syntax (#[type! ...]) each look a datatype's hook
// up here instead of switching over datatypes, so a new datatype is one
// line in datatypes.def and one file.  A null hook is the generic
// behaviour, said beside each hook below.
//
// type_rows is filled from the row records at start (init_type_action_table);
// afterwards only the layers above the core change it, each once, when they
// start (set_type_row: the port system, a subsystem's datatype rows).  Its
// hooks may be called from the collector, so a mark hook must not allocate,
// raise or run script code.
#pragma once
#include <string>

#include "pos.h"

// Marks what the cell refers to, through the collector's gc_mark and
// gc_flag (gc.h).  Null: the cell refers to nothing the collector keeps.
typedef void (*MarkFn)(const Cell* v);
// The order of two cells of this datatype (sign alone meaningful).  Never
// allocates or runs script code.  Null: all values of the type are equal.
typedef int (*CompareFn)(const Cell* a, const Cell* b, bool case_sensitive);
// A hash of the value, consistent with compare (no case); n is the bucket
// count.  Null: one fixed bucket for every value of the type.
typedef uint32_t (*HashFn)(const Cell* v, uint32_t n);
// Appends the molded (or formed, by flags) value.  Null: the type's name.
typedef void (*MoldFn)(std::string& out, const Cell* v, uint32_t flags);
// Builds the value of `#[type! arg1 arg2]` (arg2 is arg1 when there is only
// one argument; an absent argument is an end cell); false when the
// arguments make no value of the type.  Null: no construction syntax.
typedef bool (*ConstructFn)(Cell* result, int type, const Cell* arg1, const Cell* arg2);
// For values that hold an outside resource the collector closes when
// nothing reaches them (ports): the flags word of the value's state, and
// the routine that closes it.  Null: nothing to close.
typedef uint32_t* (*StateFlagsFn)(const Cell* v);
typedef void (*CloseFn)(const Cell* v);

struct TypeRow {
  ActionFn actions = nullptr;
  MarkFn mark = nullptr;
  CompareFn compare = nullptr;
  HashFn hash = nullptr;
  MoldFn mold = nullptr;
  ConstructFn construct = nullptr;
  StateFlagsFn state_flags = nullptr;
  CloseFn close = nullptr;
};

#define DT(n, N, w, row) extern const TypeRow row;
#include "datatypes.def"
#undef DT

extern TypeRow type_rows[T_MAX];
// Counts the rows set_type_row put in, so that the collector can tell its
// table of mark hooks is behind.
extern uint32_t type_row_changes;
// The handler of each datatype's actions, taken from its row.
extern ActionFn type_action_table[T_MAX];
// The core's rows; the edition's registration starts with them, before the
// rows from above the core are put in (so the evaluator's start leaves a
// filled table alone).
void init_type_action_table();
bool type_rows_ready();
// A datatype! value.
void init_datatype_cell(Cell* c, int datatype);

// Puts a row from above the language core in a datatype's place (the port
// system's, a subsystem's datatype rows): its actions, its hooks and the
// collector's mark hook.
void set_type_row(int type, const TypeRow& row);

// hash.cpp
uint32_t hash_first_word(const Cell* v, uint32_t n);   // payload word 1
uint32_t hash_decimal_cell(const Cell* v, uint32_t n);   // an amount's cell of 64 doubles (hash.cpp)
