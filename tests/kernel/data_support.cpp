// Start-up for the kernel data tests: the shared kernel data layer start.
#include "data_support.h"

#include "support/kernel_data.h"

void start_kernel_data() { start_kernel_data_layer(); }
