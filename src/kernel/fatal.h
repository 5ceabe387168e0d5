// Fatal errors (print.cpp): the process cannot go on; the text goes to the
// fatal display (hooks.h).
#pragma once
#include "value.h"

#include <cstddef>

enum FatalCode : int {
#define FATAL(c, N, text) FATAL_##N = c,
#include "fatal.def"
#undef FATAL
};
[[noreturn]] void fatal_error(FatalCode code, int64_t arg1 = 0, int64_t arg2 = 0, int64_t arg3 = 0);
// The fatal text (prefix, "#code" from 400 on, message, closing text) as fatal_error
// shows it; answers its length.
size_t build_fatal_text(char* out, size_t size, int code, int64_t a1, int64_t a2, int64_t a3);
// Memory around a corrupt cell, to standard error; then fatal 6.
void dump_value_memory(const Cell* cell);
[[noreturn]] void crash_bad_value(const Cell* cell, int where);
