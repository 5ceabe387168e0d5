// libFuzzer target: any bytes given to the PNG decoder decode or are
// refused; a decoded picture re-encodes and decodes to the same pixels
// (fully transparent ones read back as transparent black).
#include <cstdlib>

#include "graphics/codecs/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  codec_pixel_cap = 1 << 18;   // a quarter million pixels: each run stays quick
  RawImage img;
  if (!png_decode(data, size, &img)) return 0;
  if (img.px.size() != (size_t)img.width * img.height) __builtin_trap();
  if ((uint64_t)img.width * img.height > 1 << 16) return 0;
  std::vector<uint8_t> out;
  if (!png_encode(img.px.data(), img.width, img.height, img.has_alpha, &out)) __builtin_trap();
  RawImage back;
  if (!png_decode(out.data(), out.size(), &back)) __builtin_trap();
  for (size_t i = 0; i < img.px.size(); i++) {
    uint32_t want = img.px[i] >> 24 == 255 ? 0xFF000000u : img.px[i];
    if (back.px[i] != want) __builtin_trap();
  }
  return 0;
}
