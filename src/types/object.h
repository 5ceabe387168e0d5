// Object, function and event values: what other modules need of them.
#pragma once
#include <string>

#include "kernel/value.h"

// The words of an object's fields whose unchanged mark is clear (bound to
// the object), or none; with clear the marks are set again.  The object
// part of the `query` native.
Cell* query_object_changes(const Cell* obj, bool clear);
// The three payload words of two events compared in order: -1, 0 or 1.
int compare_events(const Cell* a, const Cell* b);
// The order of function values (by body or routine) and of objects and
// ports (by context): the compare hooks of their rows.
int compare_function_cells(const Cell* a, const Cell* b, bool case_sensitive);
int compare_context_cells(const Cell* a, const Cell* b, bool case_sensitive);
// The text of an object or port (a port has no construction syntax).
void mold_object_cell(std::string& out, const Cell* v, uint32_t flags);
// The face object of the window an event came from; null when none (the
// window layer defines it).
Cell* event_window_face(uint32_t window);

// How build_object fills the new object from its spec block (its mode).
enum BuildMode {
  BUILD_PAIRS = 0,        // store set-word/value pairs unevaluated
  BUILD_EVALUATE = 1,     // evaluate the spec in the object
  BUILD_CONSTRUCT = 2,    // construct: values taken as they stand, words made values
  BUILD_PAIRS_ONLY = 3,   // as BUILD_PAIRS, the keys too only from the pairs (#[object! ...])
};
// Answers the new object's self cell, or with BUILD_EVALUATE a break,
// return or throw value that ended the evaluation of the spec.
Cell* build_object(const Cell* spec_block, CtxH parent, const Cell* second_object, int mode);
