// libFuzzer target: any bytes given to the GIF decoder decode into frames
// of the sizes their descriptors give, or are refused.
#include "graphics/codecs/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  codec_pixel_cap = 1 << 18;   // a quarter million pixels: each run stays quick
  std::vector<RawImage> frames;
  if (!gif_decode(data, size, &frames)) return 0;
  for (const RawImage& f : frames)
    if (f.px.size() != (size_t)f.width * f.height) __builtin_trap();
  return 0;
}
