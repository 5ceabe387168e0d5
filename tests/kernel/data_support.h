// Shared set-up for the kernel data tests: starts memory, symbols and the
// global context once, and reads the code of a raised error.
#pragma once
#include <gtest/gtest.h>

#include "kernel/eval.h"
#include "support/catch.h"

void start_kernel_data();

// Every kernel data test starts the kernel first.
class KernelData : public ::testing::Test {
 protected:
  void SetUp() override { start_kernel_data(); }
};
