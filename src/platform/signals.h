// Ending the interpreter from outside: SIGTERM asks the running evaluation
// to stop and the interpreter to quit through its normal exit path (ports
// closed, the terminal restored, output flushed), with exit code 143.
//
// The handler only sets flags: the escape flag, so the evaluator notices at
// its next check, and the wait doorbell, so a blocked wait wakes.  A halt
// raised while termination is pending becomes that quit.  A second SIGTERM
// before the first was acted on ends the process at once, with the terminal
// restored.
//
// Signals ignored when the process was started (nohup, a job a
// non-interactive shell put in the background) stay ignored: SIGTERM and
// SIGINT get no handler then, and the children we start inherit them
// ignored, as they would across a plain exec.
#pragma once
#include <signal.h>

enum { TERMINATED_EXIT_CODE = 143 };   // 128 + SIGTERM, as shells report it
enum { INTERRUPTED_EXIT_CODE = 130 };  // 128 + SIGINT: a script run stopped by Ctrl+C

// Records which signals the process was started with ignored.  Called by
// the process entry before it changes any.
void note_inherited_signals();
// Those signals (empty when they were never recorded).
void inherited_ignored_signals(sigset_t* out);

// Installs the handler (once; called by the process entry).
void install_termination_handler();
bool termination_requested();
