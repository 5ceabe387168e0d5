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
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/eval.h"

Cell* N_call(Cell* args, Pos* pos);

// The shell component (src/boot/comp-shell.r and `call`).  Its init keeps a
// copy of system/standard/shell (the /info template).
struct Subsystem;
extern const Subsystem shell_subsystem;

// Text-mode reading: CR LF and a lone CR become LF.  A CR that ends one read
// is held in *cr_pending, so a CR LF split across two reads gives one LF;
// `at_end` flushes a held CR.
void translate_line_ends(const uint8_t* in, size_t n, bool* cr_pending, bool at_end, std::string& out);

// Shell quoting for /shell with a block: the text reads back as one word.
std::string shell_quote(const std::string& text);

// Exit code of a wait status: the exit status, or 128 + the signal number
// for a child a signal ended (as shells report it).
int exit_code_of_status(int status);
