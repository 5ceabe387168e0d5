// Paths in general (eval_path.cpp), for the evaluator.
#pragma once
#include "kernel/pos.h"
#include "kernel/value.h"

// Evaluates the path at path (a get or, with set, a set-path taking its new
// value from pos); calls the function a path reaches with the path's
// remaining words as refinements.  The result is in RESULT_CELL.
Cell* eval_path(const Cell* path, Pos& pos, bool set);
