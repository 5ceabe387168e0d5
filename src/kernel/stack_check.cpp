// The machine stack's limit: the thread's stack bounds and the budget
// taken from them, and the checks the evaluator makes against them.  All of
// it is cold: the evaluator inlines only the per-call compare
// (stack_check.h).
#include "stack_check.h"

#include <pthread.h>

#include "kernel/error.h"
#include "kernel/fatal.h"
#include "platform/signals.h"
#include "platform/term.h"

// Machine stack: the top of the thread's stack and how deep we may go.
static uintptr_t stack_top = 0;
static size_t stack_budget = 0;
// The room kept below the error limit for raising the error and handling
// it, and the per-call check's slack: their full sizes, or less on a small
// stack (the main thread's, when no thread of our own could be made).
static size_t stack_margin = 0;
static size_t call_slack = 0;
enum : size_t {
  STACK_BUDGET_MAX = (size_t)48 << 20,
  STACK_MARGIN = (size_t)1 << 20,
  CALL_STACK_SLACK = (size_t)64 << 10,   // more than one call level's frames
};

static void set_call_window() {
  if (!stack_top) {
    call_stack_window = CallStackWindow{0, UINTPTR_MAX, 0, UINTPTR_MAX};
    return;
  }
  stack_margin = stack_budget / 4 < STACK_MARGIN ? stack_budget / 4 : STACK_MARGIN;
  call_slack = stack_budget / 16 < CALL_STACK_SLACK ? stack_budget / 16 : CALL_STACK_SLACK;
  size_t limit = stack_budget - stack_margin - call_slack;
  size_t step_limit = stack_budget - stack_margin;
  call_stack_window =
      CallStackWindow{stack_top - limit + 1, limit - 1, stack_top - step_limit + 1, step_limit - 1};
}

void record_stack_limits() {
  pthread_attr_t attr;
  void* addr = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstack(&attr, &addr, &size);
    pthread_attr_destroy(&attr);
  }
  if (!addr || !size) {
    // Without the thread's stack bounds, measure from here with a modest budget.
    stack_top = (uintptr_t)__builtin_frame_address(0) + 4096;
    stack_budget = (size_t)6 << 20;
    set_call_window();
    return;
  }
  stack_top = (uintptr_t)addr + size;
  size_t budget = size - size / 4;
  // Never more than the stack there is: a small one gets smaller margins.
  stack_budget = budget < STACK_BUDGET_MAX ? budget : STACK_BUDGET_MAX;
  set_call_window();
}

StackLimits stack_limits() { return StackLimits{stack_top, stack_budget}; }

void restore_stack_limits(const StackLimits& s) {
  stack_top = s.top;
  stack_budget = s.budget;
  set_call_window();
}

// ---- stack check --------------------------------------------------------------

bool stack_overflowed = false;

void check_c_stack() {
  if (!stack_top) return;   // the evaluator has not started on this thread
  uintptr_t sp = stack_position();
  size_t depth = stack_top > sp ? stack_top - sp : 0;
  if (depth < stack_budget - stack_margin) {
    stack_overflowed = false;
    return;
  }
  if (depth >= stack_budget) fatal_error(FATAL_STACK_OVERFLOW, (int64_t)depth);
  if (!stack_overflowed) {
    stack_overflowed = true;
    raise_error(ERR_STACK_OVERFLOW);
  }
}

// The per-call check, a little earlier than check_c_stack's limit.
void call_stack_exceeded(uintptr_t sp) {
  size_t depth = stack_top > sp ? stack_top - sp : 0;
  if (depth >= stack_budget) fatal_error(FATAL_STACK_OVERFLOW, (int64_t)depth);
  if (!stack_overflowed) {
    stack_overflowed = true;
    raise_error(ERR_STACK_OVERFLOW);
  }
}
