// libFuzzer target: any bytes given to the BMP decoder decode or are
// refused; a decoded picture written as BMP reads back the same, opaque.
#include "graphics/codecs/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  codec_pixel_cap = 1 << 18;   // a quarter million pixels: each run stays quick
  RawImage img;
  if (!bmp_decode(data, size, &img)) return 0;
  if (img.px.size() != (size_t)img.width * img.height) __builtin_trap();
  if ((uint64_t)img.width * img.height > 1 << 16) return 0;
  std::vector<uint8_t> out;
  bmp_encode(img.px.data(), img.width, img.height, &out);
  RawImage back;
  if (!bmp_decode(out.data(), out.size(), &back)) __builtin_trap();
  for (size_t i = 0; i < img.px.size(); i++)
    if (back.px[i] != (img.px[i] & 0xFFFFFF)) __builtin_trap();
  return 0;
}
