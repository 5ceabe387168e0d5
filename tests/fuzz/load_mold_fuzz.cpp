// libFuzzer target: whatever the scanner accepts, mold writes text that
// loads back to a value with the same mold (plain and construction syntax),
// unless mold/all refuses it as holding a word with no text.
#include <cstdio>
#include <string>

#include "kernel_start.h"
#include "../support/global_room.h"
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
  // Construction syntax binds its words into the global context, whose
  // fixed room earlier inputs would fill (then a reload raises
  // globals-full, however sound the input's own round trip).
  global_room::make_room(size);
  SaveMark mark;
  Cell first;
  if (!load_block(std::string((const char*)data, size), &first)) return 0;
  save_value(&first);
  // A word whose name has no text of its own (the word .5 a path can
  // hold, which a block reads as a decimal) is refused by mold/all; plain
  // mold writes its name for people, which need not read back the same, so
  // such input is held to neither round trip.
  std::string probe;
  if (kernel_start::raised_code([&] { mold_to_text(probe, &first, MOLD_ALL | MOLD_ONLY); }) == ERR_INVALID_ARG)
    return 0;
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
