// libFuzzer target: any bytes given to `decompress` (the one-shot form and
// the decompressing port stream, fed in pieces) inflate or fail with an
// error; nothing crashes or writes past what the stream really produced.
#include <vector>

#include "interp_start.h"
#include "natives/compress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  interp_start::start(
      "fuzz-decompress: func [b [binary!]] [decompress b]");
  SaveMark mark;

  // The byte-level inflater: the trailer never sizes the output.
  std::vector<uint8_t> out;
  int rc = press_inflate_bytes(data, size, out);
  if (rc == 0 && size >= 4) {
    uint32_t want = data[size - 4] | data[size - 3] << 8 | data[size - 2] << 16 | (uint32_t)data[size - 1] << 24;
    if (out.size() > want) __builtin_trap();   // accepted, yet longer than the trailer allows
  }

  // The native, as a script calls it.
  Cell bin = interp_start::string_cell(data, size, T_BINARY);
  save_value(&bin);
  interp_start::run([&] { invoke_function(interp_start::global_function("fuzz-decompress"), &bin, nullptr); });

  // The port stream in pieces whose length the first byte picks; both
  // algorithms.
  if (size > 0) {
    size_t piece = 1 + data[0] % 64;
    for (int algorithm : {PRESS_TOVRA, PRESS_DEFLATE}) {
      uint32_t h = press_stream_open(false, algorithm);
      if (!h) continue;
      PressStream* s = press_stream_get(h);
      uint8_t buf[512];
      bool failed = false;
      for (size_t at = 1; at < size && !failed; at += piece) {
        size_t n = size - at < piece ? size - at : piece;
        if (press_stream_write(s, data + at, n) != 0) failed = true;
        while (press_stream_waiting(s) > 0) press_stream_read(s, buf, sizeof buf);
      }
      if (!failed) press_stream_finish(s);
      while (press_stream_waiting(s) > 0) press_stream_read(s, buf, sizeof buf);
      press_stream_close(h);
    }
  }
  return 0;
}
