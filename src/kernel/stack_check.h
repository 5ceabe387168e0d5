// The machine stack's limit (stack_check.cpp).  The evaluator checks the
// stack at every call (one compare against the window below, inlined
// there) and, every few steps, the stack in full and the escape key
// (escape.h); the rest is cold and lives apart.
#pragma once
#include <cstddef>
#include <cstdint>

// The machine stack's limits: taken from the running thread, kept and put
// back around a run on another thread (big_stack.cpp).
struct StackLimits {
  uintptr_t top;
  size_t budget;
};
void record_stack_limits();
StackLimits stack_limits();
void restore_stack_limits(const StackLimits& s);

// Raises stack-overflow near the limit (fatal past it).
void check_c_stack();
// Set when an overflow was raised, cleared once the stack is back within
// the limit: the next overflow raises again.
extern bool stack_overflowed;

// ---- for the evaluator's own checks ----------------------------------------

// The checks' windows: a call is within the limit when the stack pointer
// minus floor is at most span (unsigned, so a stack pointer above the top
// fails too, as the depth would wrap); the periodic check's step_floor and
// step_span are check_c_stack's own limit, a little deeper.  With no top
// the spans are everything.
struct CallStackWindow {
  uintptr_t floor;
  uintptr_t span;
  uintptr_t step_floor;
  uintptr_t step_span;
};
extern CallStackWindow call_stack_window;

// Where the machine stack is now.  __builtin_frame_address(0) would give
// every routine that inlines a stack check a frame pointer, and the hot
// ones (do_block, call_function) one register fewer.
static inline uintptr_t stack_position() {
#if defined(__x86_64__)
  uintptr_t sp;
  asm("mov %%rsp, %0" : "=r"(sp));
  return sp;
#elif defined(__aarch64__)
  uintptr_t sp;
  asm("mov %0, sp" : "=r"(sp));
  return sp;
#else
  return (uintptr_t)__builtin_frame_address(0);
#endif
}

// A call found the stack past the window: stack-overflow, or fatal past
// the whole budget.
[[gnu::cold]] void call_stack_exceeded(uintptr_t sp);
