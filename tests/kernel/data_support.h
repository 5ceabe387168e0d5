// Shared set-up for the kernel data tests: starts memory, symbols and the
// global context once, and reads the code of a raised error.
#pragma once
#include <gtest/gtest.h>

#include "kernel/eval.h"

void start_kernel_data();

// Runs call(data) under a catch point and answers the code of the error it
// raised, or -1 when none.
int raised_code_of(void (*call)(void*), void* data);
template <class F>
int raised_code(F f) {
  return raised_code_of([](void* p) { (*(F*)p)(); }, &f);
}

// Every kernel data test starts the kernel first.
class KernelData : public ::testing::Test {
 protected:
  void SetUp() override { start_kernel_data(); }
};
