// libFuzzer target: whatever the scanner accepts, mold writes text that
// loads back to a value with the same mold (plain and construction syntax).
#include <cstdio>
#include <string>

#include "kernel_start.h"
#include "kernel/mold.h"
#include "kernel/scan.h"

static bool mold_of(const Cell* v, uint32_t flags, std::string* out) {
  return !kernel_start::raises([&] { mold_to_text(*out, v, flags); });
}

static bool load_block(const std::string& text, Cell* out) {
  return !kernel_start::raises([&] {
    set_series(out, T_BLOCK, scan_source((const uint8_t*)text.data(), text.size()), 0);
  });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kernel_start::start();
  kernel_start::collect_now_and_then();
  SaveMark mark;
  Cell first;
  if (!load_block(std::string((const char*)data, size), &first)) return 0;
  save_value(&first);
  for (uint32_t flags : {0u, (uint32_t)MOLD_ALL}) {
    std::string m1, m2;
    if (!mold_of(&first, flags | MOLD_ONLY, &m1)) continue;   // e.g. money past 1E+15
    Cell again;
    if (!load_block(m1, &again)) {
      fprintf(stderr, "molded text does not load:\n%s\n", m1.c_str());
      __builtin_trap();
    }
    save_value(&again);
    if (!mold_of(&again, flags | MOLD_ONLY, &m2) || m1 != m2) {
      fprintf(stderr, "mold changed after a reload:\n%s\n----\n%s\n", m1.c_str(), m2.c_str());
      __builtin_trap();
    }
  }
  return 0;
}
