// Core natives whose subsystem is not built yet.  The boot block declares
// them, so the core native table names them; until their subsystem brings
// the real routine (and deletes the line here), each raises feature-na.
#include "kernel/eval.h"

// create-link -- the desktop's shortcuts
Cell* N_create_link(Cell*, Pos*) { raise_error(ERR_FEATURE_NA); }
