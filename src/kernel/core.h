// The core interface: the one header code above the language core includes
// from it (the layer check refuses any other there, and the names of the
// memory manager's records).  What it gives, by the header that holds it:
//
//   value.h          cells, datatypes and actions, making cells, reading
//                    their payloads, typesets, truth, refinements
//   series_memory.h  series and context accessors, making, growing and
//                    copying series, the shared result cells, root cells,
//                    the save stack (SaveMark), series being walked
//                    (Walking), GcBlock
//   gc.h             collecting, `recycle`
//   words.h          symbols, words, contexts and binding, objects, functions
//   pos.h            evaluation positions, the native and action routine
//                    shapes
//   eval.h           evaluating blocks and strings, calling functions,
//                    natives, the call and data stacks
//   reduce.h         evaluating a block into a new one
//   native_table.h   the native routine table
//   big_stack.h      running code on the big stack
//   stack_check.h    the stack limit checks
//   escape.h         the escape checks
//   error.h          raising errors, error fields, catch points (CatchScope)
//   dispatch.h       the action table, datatype words and symbols
//   fatal.h          fatal errors
//   boot.h           the system object and its fields, boot texts and
//                    words, components, quitting
//   hooks.h          the hooks record a subsystem supplies
//   heap_image.h     the booted-heap image: the statics a file lists for it
//   typerow.h        a datatype's row (a subsystem's datatype handlers)
//   print.h, mold.h  output and molding
//   scan.h, load.h   scanning text into values, loading scripts
//   random.h         the seeded generator and secure random bytes
//   types/*.h        helpers of single datatypes: dates and times, numbers
//                    and tuples, comparison, hashes, lists, positions in a
//                    series, objects, images
//
// Payloads are read and written through the named accessors (value.h and
// the datatypes' headers), never as raw payload words, and the evaluator's
// state (`ev`) is changed through the routines at the end of eval.h.
//
// Kept inside the core: the memory manager's arena, pools and collector
// state and its own root cells (memory.h), value images (value_image.h),
// and the routines these headers declare for the core's own use, listed by
// header in TOVRA_CORE_PRIVATE_NAMES (cmake/core_interface.cmake).  The
// table of libcrypto routines (crypto_lib.h) is a library binding rather
// than part of the core and is included where it is used.
#pragma once
#include "kernel/value.h"
#include "kernel/series_memory.h"
#include "kernel/gc.h"
#include "kernel/words.h"
#include "kernel/pos.h"
#include "kernel/eval.h"
#include "kernel/reduce.h"
#include "kernel/native_table.h"
#include "kernel/big_stack.h"
#include "kernel/stack_check.h"
#include "kernel/escape.h"
#include "kernel/error.h"
#include "kernel/dispatch.h"
#include "kernel/fatal.h"
#include "kernel/boot.h"
#include "kernel/hooks.h"
#include "kernel/heap_image.h"
#include "kernel/typerow.h"
#include "kernel/print.h"
#include "kernel/mold.h"
#include "kernel/scan.h"
#include "kernel/load.h"
#include "kernel/random.h"
#include "kernel/stats.h"
#include "types/compare.h"
#include "types/date.h"
#include "types/hash.h"
#include "types/image.h"
#include "types/list.h"
#include "types/number.h"
#include "types/object.h"
#include "types/series.h"
