// Natives that switch interpreter services: recycle, trace, now, free.
#pragma once
#include "kernel/eval.h"

Cell* N_recycle(Cell* args, Pos* pos);
Cell* N_trace(Cell* args, Pos* pos);
Cell* N_now(Cell* args, Pos* pos);
Cell* N_free(Cell* args, Pos* pos);

// `free` hands its value to the external-library component, which defines
// these strongly: free the library (FreeLibrary's part: dlclose) and run a
// collection that marks it as the one being freed; drop the struct from the
// kept-struct list and run a collection.  Without that component the weak
// definitions in system.cpp raise feature-na.
void free_library_value(Cell* library);
void release_kept_struct(Cell* strukt);
