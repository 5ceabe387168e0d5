// libFuzzer target: any bytes given to the JPEG glue decode or are refused
// through its error manager; libjpeg's own errors never escape as a crash.
#include "graphics/codecs/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  codec_pixel_cap = 1 << 18;   // a quarter million pixels: each run stays quick
  RawImage img;
  bool missing = false;
  if (!jpeg_decode(data, size, &img, &missing)) {
    if (missing) __builtin_trap();
    return 0;
  }
  if (img.px.size() != (size_t)img.width * img.height) __builtin_trap();
  return 0;
}
