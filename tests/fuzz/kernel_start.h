// The kernel data layer for the fuzz targets that drive the scanner and mold
// directly, and for the scan/mold benchmark.
#pragma once
#include "../support/catch.h"
#include "../support/kernel_data.h"
#include "kernel/gc.h"

// Series data is named by handles in the node arena, which the leak checker
// does not scan, so every live series would look leaked.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kernel_start {

inline void start() { start_kernel_data_layer(); }

// Runs f under a catch point; true when it raised an error.
using ::raises;
using ::raised_code;

// Nothing here evaluates, so the collector would never run on its own: every
// so many inputs, collect what earlier inputs left (call it outside any
// SaveMark, so their values are no longer held).
inline void collect_now_and_then() {
  static unsigned inputs = 0;
  if (++inputs % 256 == 0) collect_garbage();
}

}  // namespace kernel_start
