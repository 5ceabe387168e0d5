// Running test code under a catch point, as the interpreter's own catch
// points are set, to see whether (and with what) it raised an error.
#pragma once
#include "kernel/eval.h"
#include "kernel/error.h"
#include "kernel/dispatch.h"
#include "kernel/fatal.h"

// Runs f; true when it raised an error (the error is left in THROWN_CELL).
template <class F>
bool raises(F f) {
  CatchScope scope;
  try {
    f();
  } catch (const RaiseSignal&) {
    scope.restore();
    return true;
  }
  return false;
}

// Runs f; the code of the error it raised, or -1 when none.
template <class F>
int raised_code(F f) {
  return raises(f) ? (int)VAL_ERR_CODE(THROWN_CELL) : -1;
}
