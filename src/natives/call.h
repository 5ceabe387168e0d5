// The shell component: `call` starts another program, optionally through
// /bin/sh, with its standard streams redirected to strings, binaries, files,
// URLs or ports, and optionally waits for it.
//
// A command string is shell text and runs through `/bin/sh -c`; a file or a
// block (without /shell) is started directly with an argument vector, so no
// value in it is ever read as shell syntax.  Redirected streams are
// non-blocking pipes served from the one OS wait of the interpreter thread,
// so the console and escape stay alive and a child that fills one pipe while
// we feed another cannot deadlock us.
#pragma once
#include "kernel/core.h"

Cell* N_call(Cell* args, Pos* pos);

// The shell component (src/boot/comp-shell.r and `call`).  Its init keeps a
// copy of system/standard/shell (the /info template).
struct Subsystem;
extern const Subsystem shell_subsystem;
