// libFuzzer target: values of every datatype that has a text, built from
// the fuzz input directly (not scanned), go through mold/all then load, and
// save then load, and must come back the same; mold may only refuse them
// with an error (too deep, a word whose name has no text).
#include <cstdio>

#include "interp_start.h"
#include "../support/global_room.h"
#include "../support/value_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  interp_start::start(value_builder::setup_code());
  // Load binds what it reads into the global context, whose fixed room
  // earlier inputs would fill (then a reload raises globals-full, however
  // sound the input's own round trip).
  global_room::make_room(size);
  SaveMark mark;
  value_builder::Bytes bytes{data, size};
  // The first byte picks the binary base mold writes in.
  static const int bases[] = {16, 2, 64};
  int base = bases[bytes.byte() % 3];
  std::string set_base = "system/options/binary-base: " + std::to_string(base);
  do_string(set_base.c_str());
  while (!bytes.done()) {
    SaveMark one;
    Cell v;
    if (raises([&] { value_builder::build(bytes, 3, &v); })) continue;   // e.g. an image too large
    save_value(&v);
    value_builder::Check c = value_builder::check_round_trip(&v);
    if (c.outcome == value_builder::FAULT) {
      fprintf(stderr, "round trip fault (binary base %d): %s\n", base, c.what.c_str());
      __builtin_trap();
    }
  }
  return 0;
}
