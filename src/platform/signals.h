// Ending the interpreter from outside: SIGTERM asks the running evaluation
// to stop and the interpreter to quit through its normal exit path (ports
// closed, the terminal restored, output flushed), with exit code 143;
// SIGHUP (the terminal closed) does the same with exit code 129.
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

#include <csignal>

// The escape request: set by Ctrl+C (the host's SIGINT handler), SIGTERM and
// the console's escape key; the evaluator takes it at its next check, and
// blocking reads and waits give up when they see it.  Only ever set to 1
// from a signal handler, cleared by the interpreter thread.
extern volatile sig_atomic_t escape_pending;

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
// Asks for the same end as a SIGTERM, with another exit code (standard
// output gone: nothing the run prints can arrive any more).
void request_termination(int code);
// The exit code the requested termination ends with.
int termination_exit_code();
// While on, a first SIGTERM is a close request for the system port to
// queue (a script watching for it decides what to do) rather than a quit;
// a second one before the first was taken quits as usual.
void set_sigterm_as_message(bool on);
// A SIGTERM close request arrived since the last call (and is taken).
bool take_sigterm_message();
