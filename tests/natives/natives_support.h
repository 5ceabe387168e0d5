// Shared set-up for the natives' unit tests: boots the kernel by hand with
// the core boot block's actions, natives, system object and error catalogue
// (not the base code), once per test program.
#pragma once
#include <string>

#include "kernel/eval.h"

void boot_core_for_natives();

// Evaluates the code: its result molded ("unset" for unset), or "error NNN"
// for an error value it answers or raises.
std::string run_tovra(const std::string& code);

// The code of the error f raises, or -1.
template <class F>
int raised_code(F f) {
  CatchState cs;
  save_catch_state(&cs);
  try {
    f();
  } catch (const RaiseSignal&) {
    restore_catch_state(&cs);
    return VAL_ERR_CODE(THROWN_CELL);
  }
  pop_catch_state(&cs);
  return -1;
}
