// The native routine table (native_table.cpp) and making natives.  The
// routine table is filled before the heap is made, by the edition's
// registration (register_core_routines, then the subsystems' and the
// components' tables, in one fixed order), so a native made at boot takes
// the index its routine already has and a heap saved after boot finds the
// same routines at the same indexes in a fresh process.  A routine not
// registered so (a test defining its own) is added at the end.
#pragma once
#include <vector>

#include "pos.h"

// Built-in native definition (boot and components).
void define_native(const char* spec_text, NativeFn routine, uint8_t kind);
// A native value from a spec block (its argument context is made from the
// spec) and a routine, indexed in the table.  Used by the `native` native
// while boot scripts run.
void make_native(Cell* out, SerH spec, NativeFn routine);
void reset_native_routines();
uint32_t register_native_routine(NativeFn fn);   // index for payload word 3
// The evaluator keeps a row beside each routine (how it may take the call
// short): it fills this record in before anything runs, and is told of the
// table being emptied and of each routine added.
struct RoutineRows {
  void (*reset)();
  void (*add)(NativeFn fn);
};
extern RoutineRows routine_rows;
uint32_t native_routine_count();                 // entries, 0 included

// Read on every native call, so inline.
extern std::vector<NativeFn> native_routines;
inline NativeFn native_routine(uint32_t index) {   // null for 0 or unknown
  return index < native_routines.size() ? native_routines[index] : nullptr;
}
