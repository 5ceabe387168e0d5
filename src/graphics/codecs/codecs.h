// The image codecs: BMP, GIF and PNG of our own, JPEG through libjpeg.
//
// The decoders work on plain bytes into a plain pixel buffer and answer
// false on anything they cannot read, so they never raise in the middle of
// a half-built value and can be driven directly by fuzz targets; glue.cpp
// turns a result into image values or raises bad-image.  Pixels are the
// image layout's 0xTTRRGGBB words (transparency 0 = opaque).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Every decoder refuses a picture of more pixels than this before
// allocating, width x height computed in 64 bits (the image datatype's own
// cap is of the same size).
constexpr uint64_t CODEC_PIXEL_CAP = (1u << 29) - 2;
// The cap in force (the fuzz targets lower it to keep each run small).
extern uint64_t codec_pixel_cap;

struct RawImage {
  uint32_t width = 0, height = 0;
  bool has_alpha = false;   // some pixel is not opaque
  std::vector<uint32_t> px;
};

// False when width x height is zero-free and above the cap; else sizes px.
bool raw_image_alloc(RawImage* img, uint64_t width, uint64_t height);

// A picture this small is always allocated: a file may leave part of it to
// the background.  A larger one must be one the data can fill: the caller
// gives the most pixels its data can produce.
constexpr uint64_t CODEC_SPARSE_PIXELS = 1u << 20;
inline bool codec_can_fill(uint64_t width, uint64_t height, uint64_t most_pixels) {
  return width * height <= CODEC_SPARSE_PIXELS || width * height <= most_pixels;
}

bool png_decode(const uint8_t* data, size_t len, RawImage* out);
bool bmp_decode(const uint8_t* data, size_t len, RawImage* out);
// Every image of the file in order (at least one on success).
bool gif_decode(const uint8_t* data, size_t len, std::vector<RawImage>* out);
// False as well when libjpeg cannot be loaded (*missing is then set).
bool jpeg_decode(const uint8_t* data, size_t len, RawImage* out, bool* missing);

// Encoders: T is whether to keep transparency (PNG colour type 6 when set).
bool png_encode(const uint32_t* px, uint32_t width, uint32_t height, bool with_alpha, std::vector<uint8_t>* out);
void bmp_encode(const uint32_t* px, uint32_t width, uint32_t height, std::vector<uint8_t>* out);
