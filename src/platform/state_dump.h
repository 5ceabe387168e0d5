// The program's own writable memory as text, to compare two runs of one
// executable: a start from the booted-heap image against a cold boot must
// leave every C static the same, but for pointers to memory that is
// allocated afresh in each run.
//
// One line per aligned word of the main program's writable segments (its
// .data and .bss): the word's offset from the load address, the word in
// hex, and, where it points into mapped memory, what it points to as a
// class that stays the same from run to run wherever the memory it points
// to is the same: `exe+OFF` into the program itself, `NAME+OFF` into a
// range the caller names (the node arena), `lib:FILE+OFF` into a shared
// library, `alloc` or `stack` into memory allocated at run time (whose
// addresses say nothing).  Two words are the same when either their values
// or their classes are: a number may happen to fall inside a mapping.  The
// caller (tests/harness/state_diff.py) names each offset by the program's
// symbols.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct NamedRange {
  const char* name;
  uintptr_t start;
  size_t size;
};

// False when /proc/self/maps cannot be read.
bool print_writable_memory(FILE* out, const NamedRange* ranges, size_t count);
