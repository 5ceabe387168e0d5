// Natives that switch interpreter services: recycle, trace, now, free.
#pragma once
#include "kernel/core.h"

Cell* N_recycle(Cell* args, Pos* pos);
Cell* N_stats(Cell* args, Pos* pos);
Cell* N_trace(Cell* args, Pos* pos);
Cell* N_now(Cell* args, Pos* pos);
Cell* N_free(Cell* args, Pos* pos);

// `free` hands its value to the external-library component through the
// hooks record: free the library (FreeLibrary's part: dlclose) and run a
// collection that marks it as the one being freed; drop the struct from the
// kept-struct list and run a collection.  Without that component both raise
// feature-na.
void free_library_value(Cell* library);
void release_kept_struct(Cell* strukt);
