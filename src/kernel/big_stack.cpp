// The big stack: the interpreter runs on a thread of its own with a stack
// far larger than the main thread's default, so deep recursion in scripts
// meets the evaluator's own stack limit and not the system's.
#include "big_stack.h"
#include "stack_check.h"
#include "platform/prefault.h"

#include <pthread.h>
#include <sys/resource.h>
#include <cstdint>
#include <exception>

enum : size_t {
  BIG_STACK_SIZE = (size_t)64 << 20,
  BIG_STACK_MIN = (size_t)1 << 20,
  BIG_STACK_PREFAULT = (size_t)16 << 10,
};

namespace {
struct BigStackJob {
  const std::function<void()>* fn;
  std::exception_ptr error;
};
void* big_stack_entry(void* p) {
  BigStackJob* job = (BigStackJob*)p;
  // The pages just below: every run's start-up calls reach that deep.
  uintptr_t here = (uintptr_t)__builtin_frame_address(0);
  prefault_pages((void*)(here - BIG_STACK_PREFAULT), BIG_STACK_PREFAULT);
  record_stack_limits();
  try {
    (*job->fn)();
  } catch (...) {
    job->error = std::current_exception();
  }
  return nullptr;
}
}  // namespace

// The big stack's size: under an address-space limit (ulimit -v) it takes
// at most an eighth of it, as the node arena takes a quarter, so the two
// and the heap fit together wherever the interpreter can start at all.
static size_t big_stack_size() {
  size_t size = BIG_STACK_SIZE;
  for (int limit : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit rl;
    if (getrlimit(limit, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur / 8 < size)
      size = (size_t)rl.rlim_cur / 8;
  }
  size &= ~(size_t)0xFFFF;
  return size < BIG_STACK_MIN ? BIG_STACK_MIN : size;
}

void run_on_big_stack(const std::function<void()>& fn) {
  StackLimits saved = stack_limits();
  BigStackJob job{&fn, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, big_stack_size());
  pthread_t th;
  if (pthread_create(&th, &attr, big_stack_entry, &job) != 0) {
    pthread_attr_destroy(&attr);
    fn();   // no thread to be had: run here with this thread's own limits
    return;
  }
  pthread_attr_destroy(&attr);
  pthread_join(th, nullptr);
  restore_stack_limits(saved);
  if (job.error) std::rethrow_exception(job.error);
}
