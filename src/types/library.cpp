// The rows of the external-library datatypes: routine, struct and library.
//
// Their actions, their makers and their layouts beyond what is said here
// come with the library subsystem; until it is there the actions raise
// cannot-use and a struct construct is invalid.
//
// routine: w2 the routine record (bytes; the subsystem's mark hook follows
//          the series it names), w3 the library it was found in
// struct:  w1 the spec block, w2 the field values, w3 the field bytes
// library: w2 the library record (bytes), w3 the library's handle
//
// A library being freed (gc_library_being_freed) clears the handle of every
// routine and library value still naming it, so none is called after.
#include "kernel/hooks.h"
#include "kernel/memory.h"
#include "kernel/typerow.h"
#include "kernel/gc.h"
#include "kernel/dispatch.h"
#include "kernel/scan.h"
#include "kernel/mold.h"
#include "object.h"

static void forget_freed_library(const Cell* v) {
  if (gc_library_being_freed && v->w3 == gc_library_being_freed) ((Cell*)v)->w3 = 0;
}

// The routine's record; what the record refers to is the library
// component's to mark (its row's mark hook), as only it knows the layout.
static void mark_routine(const Cell* v) {
  if (v->w2) gc_flag(v->w2);
  forget_freed_library(v);
}

static void mark_library(const Cell* v) {
  gc_flag(v->w2);
  forget_freed_library(v);
}

static void mark_struct(const Cell* v) {
  gc_mark(v->w1);
  gc_mark(v->w2);
  gc_flag(v->w3);
}

// Struct values are molded by their own module; without it, by type name.
bool mold_struct_parts(const Cell* st, Cell* spec, Cell* values) {
  return hooks.mold_struct_parts && hooks.mold_struct_parts(st, spec, values);
}

static void mold_struct(std::string& o, const Cell* v, uint32_t flags) {
  SaveMark mark;
  Cell spec, values;
  if (!mold_struct_parts(v, &spec, &values)) {
    o += "struct";
    return;
  }
  // The block of field values is new: kept while its values are molded,
  // which can allocate (a nested struct makes its own block).
  save_value(&values);
  mold_two_blocks(o, "#[struct! ", "make struct! ", &spec, &values, flags);
}

// #[struct! spec values]
static bool construct_struct(Cell* result, int, const Cell* args, const Cell*) {
  return construct_struct_value(result, args);
}

// The actions come with the library subsystem (its record's datatype rows);
// until then they raise cannot-use.
extern const TypeRow routine_row = {
    .actions = action_cannot_use, .mark = mark_routine, .compare = compare_function_cells};
extern const TypeRow struct_row = {
    .actions = action_cannot_use, .mark = mark_struct, .mold = mold_struct, .construct = construct_struct};
extern const TypeRow library_row = {.actions = action_cannot_use, .mark = mark_library};
