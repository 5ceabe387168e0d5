// Debug-build checks of the invariants the kernel's comments state: handles
// name live nodes, the save stack, the data stack and the catch points are
// popped in the order they were pushed, the collector is not entered again
// while it marks and sweeps, contexts keep keys and values in step.
//
// ASSERT(cond, what) is active where NDEBUG is not defined (Debug builds, the
// sanitizer build among them) and compiles to nothing in Release, so checks
// may sit on the evaluator's and the allocator's fast paths; the condition is
// then not evaluated, so it must have no effect of its own.  A broken
// invariant names the check and its place on standard error and ends the
// process as fatal 412: going on would only spread the damage.
#pragma once

#ifdef NDEBUG
#define TOVRA_CHECKS 0
#define ASSERT(cond, what) ((void)sizeof((cond) ? 1 : 0))
#else
#define TOVRA_CHECKS 1
[[noreturn]] void assert_failed(const char* what, const char* file, int line);
#define ASSERT(cond, what) ((cond) ? (void)0 : assert_failed(what, __FILE__, __LINE__))
#endif
