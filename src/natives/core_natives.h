// The core native table: the routines the `native` native binds, in the
// order src/boot/natives.r declares them.  tools/bootgen generates it into
// build*/gen/native_table.cpp; start-up hands it to the kernel.
#pragma once
#include "boot_consts.h"
#include "kernel/core.h"

extern const NativeFn core_native_table[CORE_NATIVE_COUNT];
