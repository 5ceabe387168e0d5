// libFuzzer target: any bytes given to the scanner either scan or raise a
// syntax error; nothing crashes, hangs or reads past the text.
#include "kernel_start.h"
#include "kernel/scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kernel_start::start();
  kernel_start::collect_now_and_then();
  SaveMark mark;
  kernel_start::raises([&] { scan_source(data, size); });
  // One value alone may raise too: construction syntax binds its words, and
  // after enough inputs the global context is full.
  Cell v;
  size_t used = 0;
  bool scanned = false;
  kernel_start::raises([&] { scanned = scan_one_value(data, size, &v, &used); });
  if (scanned && used > size) __builtin_trap();
  return 0;
}
