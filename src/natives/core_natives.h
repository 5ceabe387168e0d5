// The core native table: the routines the `native` native binds, in the
// order src/boot/natives.r declares them.  tools/bootgen generates it into
// build*/gen/native_table.cpp; start-up hands it to the kernel.  The count
// is defined beside the table, so that adding a native recompiles the table
// and not every file that reads the boot block's positions.
#pragma once
#include "kernel/core.h"

extern const NativeFn core_native_table[];
extern const uint32_t core_native_count;
