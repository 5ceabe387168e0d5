// The hooks record: the routines the kernel, the datatypes and the ports
// call in subsystems that live above them (the console, the codecs, the
// external-library component, the window layer...).
//
// The record is plain data, one function pointer per hook, all null at
// start.  A subsystem brings a record of its own with the hooks it provides
// (the rest null) and registration copies its entries in, so a name or
// signature that is slightly off fails to compile instead of linking a
// stand-in silently.  Every caller checks for null: an absent hook raises
// feature-na, or does the default hooks.def notes beside it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct Cell;
struct Pos;

struct Hooks {
#define HOOK(name, result, params) result(*name) params = nullptr;
#include "hooks.def"
#undef HOOK
};

extern Hooks hooks;

// Copies every non-null entry of `h` into `hooks` (a later subsystem's
// entry replaces an earlier one's).
void add_hooks(const Hooks& h);
// Calls `each` with every hook's name and routine (null when absent), in
// the record's order: for checking the registration.
void list_hooks(void (*each)(const char* name, const void* routine, void* data), void* data);

// The evaluator's calls through the record, with their defaults when a hook
// is absent: routines of external libraries, make routine!/struct! (which
// read more code than their two arguments).
Cell* call_routine(const Cell* routine, Pos* pos, const Cell* word);
Cell* make_routine_value(const Cell* spec, const Cell* library, const Cell* name);
Cell* make_struct_value(const Cell* spec, const Cell* data);
