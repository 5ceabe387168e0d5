// Starts the whole interpreter (boot levels 0-2, quiet, no window) for fuzz
// targets that run natives, and runs code under a catch point that also
// stops halt and quit, so one input can never end the fuzzing process.
#pragma once
#include <cstdint>
#include <string>

#include "host/host.h"
#include "host/options.h"
#include "kernel/boot.h"
#include "kernel/eval.h"
#include "kernel/error.h"
#include "kernel/scan.h"

// Series data is named by handles in the node arena, which the leak checker
// does not scan, so every live series would look leaked.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace interp_start {

inline void start(const char* setup_code = nullptr) {
  static bool started = false;
  if (started) return;
  started = true;
  boot_options.flags |= BOOT_QUIET | BOOT_NOWINDOW | BOOT_SECURE_GIVEN;
  boot_interpreter();
  boot_level = 3;
  if (setup_code) do_string(setup_code);
}

// How a run ended.
enum Outcome { RETURNED, RAISED, HALTED, QUIT };

template <class F>
Outcome run(F f) {
  CatchScope scope;
  try {
    f();
    return RETURNED;
  } catch (const RaiseSignal&) {
    scope.restore();
    return RAISED;
  } catch (const HaltSignal&) {
    scope.restore();
    return HALTED;
  } catch (const QuitSignal&) {
    scope.restore();
    exit_code = 0;
    return QUIT;
  }
}

// The function value a global word names (set up by the setup code).
inline Cell* global_function(const char* name) {
  Cell* f = get_global_value(canonical_of(intern_word(name)));
  if (!f || !is_function_kind(f->type)) __builtin_trap();
  return f;
}

inline Cell string_cell(const uint8_t* data, size_t size, uint8_t type = T_STRING) {
  Cell c;
  set_series(&c, type, make_string((const char*)data, (uint32_t)size), 0);
  return c;
}

// Splits the input at its first NUL byte: before it, after it (empty when none).
inline void split_at_nul(const uint8_t* data, size_t size, std::string* head, std::string* tail) {
  size_t i = 0;
  while (i < size && data[i] != 0) i++;
  head->assign((const char*)data, i);
  if (i < size) tail->assign((const char*)data + i + 1, size - i - 1);
  else tail->clear();
}

}  // namespace interp_start
