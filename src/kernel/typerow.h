// The datatype rows: everything the kernel asks of a datatype, one record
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

#include "dispatch.h"

// Marks what the cell refers to, through the gc_mark* routines below.
// Null: the cell refers to nothing the collector keeps.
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

// Puts a row from above the language core in a datatype's place (the port
// system's, a subsystem's datatype rows): its actions, its hooks and the
// collector's mark hook.
void set_type_row(int type, const TypeRow& row);

// ---- what mark hooks use (gc.cpp) -----------------------------------------------
// A series to keep; a block series also has its values followed.
void gc_mark(SerH s);
// A series to keep without looking inside (bytes, pixels, index series).
void gc_flag(SerH s);

// ---- generic hooks the kernel provides ------------------------------------------
// gc.cpp
void mark_block_cell(const Cell* v);     // w1 a block series
void mark_indexed_cell(const Cell* v);   // w1 a block series, w3 an index series
void mark_bytes_cell(const Cell* v);     // w1 a byte series
void mark_context_cell(const Cell* v);   // w1 a context
void mark_object_cell(const Cell* v);    // w1 a context, w2 its value series
void mark_word_cell(const Cell* v);      // w3 the bound context, unless unbound
void mark_native_cell(const Cell* v);    // w1 the spec, w2 the argument frame
void mark_function_cell(const Cell* v);  // and w3 the body
// Builds the collector's table from the row records (the first collection
// does it too); set_mark_hook replaces one entry (set_type_row).
void init_mark_hooks();
void set_mark_hook(int type, MarkFn fn);
// hash.cpp
uint32_t hash_first_word(const Cell* v, uint32_t n);   // payload word 1
