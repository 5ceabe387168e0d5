// The GIF decoder's pixel cap counts every frame of the file together.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "graphics/codecs/codecs.h"

namespace {

void add(std::vector<uint8_t>* g, std::initializer_list<int> bytes) {
  for (int b : bytes) g->push_back((uint8_t)b);
}

// A GIF of `frames` images of side x side, each with a little image data.
std::vector<uint8_t> gif_of(int frames, int side) {
  std::vector<uint8_t> g;
  add(&g, {'G', 'I', 'F', '8', '9', 'a', side & 255, side >> 8, side & 255, side >> 8, 0x80, 0, 0, 0, 0, 0, 255, 255,
           255});
  for (int f = 0; f < frames; f++)
    add(&g, {0x2c, 0, 0, 0, 0, side & 255, side >> 8, side & 255, side >> 8, 0, 2, 2, 0x4c, 0x01, 0});
  add(&g, {0x3b});
  return g;
}

struct CapGuard {
  uint64_t saved = codec_pixel_cap;
  ~CapGuard() { codec_pixel_cap = saved; }
};

TEST(GifFrames, CapCountsAllFramesOfTheFile) {
  CapGuard guard;
  codec_pixel_cap = 2 * 500 * 500 + 10;
  std::vector<RawImage> out;
  std::vector<uint8_t> two = gif_of(2, 500), three = gif_of(3, 500);
  EXPECT_TRUE(gif_decode(two.data(), two.size(), &out));
  EXPECT_EQ(out.size(), 2u);
  EXPECT_FALSE(gif_decode(three.data(), three.size(), &out));
}

TEST(GifFrames, LargeFrameNeedsCodesToFillIt) {
  std::vector<RawImage> out;
  std::vector<uint8_t> big = gif_of(1, 4096), small = gif_of(1, 1000);
  EXPECT_FALSE(gif_decode(big.data(), big.size(), &out));
  EXPECT_TRUE(gif_decode(small.data(), small.size(), &out));   // the rest is left black
}

}  // namespace
