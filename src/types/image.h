// The image datatype's layout and the pixel routines graphics code shares.
//
// An image value: w1 the pixel series (4-byte units), w2 the index (a pixel
// position), w3 the ImageInfo series (12 bytes: width, height, flags).  A
// pixel in memory is blue, green, red, transparency (0 opaque, 255 fully
// transparent); read as a little-endian 32-bit number it is
// T << 24 | R << 16 | G << 8 | B.  Pixel k lies at column k mod width, row
// k / width.
#pragma once
#include "kernel/series_memory.h"

enum : uint32_t { IMAGE_NO_ALPHA = 0x1000000, IMAGE_HAS_ALPHA = 0x2000000 };

struct ImageInfo { uint32_t width, height, flags; };
inline ImageInfo* image_info(const Cell* img) { return (ImageInfo*)STR_HEAD(img->w3); }
inline uint32_t* image_pixels(const Cell* img) { return (uint32_t*)SER_DATA(VAL_SERIES(img)); }
inline uint32_t image_pixel_count(const Cell* img) { return SER_TAIL(VAL_SERIES(img)); }

// A new image of width x height cleared pixels in *out (RESULT_CELL when out
// is null); flags 0, index 0.  Sizes are checked in 64 bits: past the cap,
// no-memory.  The new series are on the save stack.
Cell* new_image(const Cell* display, int64_t width, int64_t height, Cell* out = nullptr);
// A size WxH, then RGB binary [+ T binary] | tuple [+ integer T] | block
// of tuples.  False when the first cell is not a size.
bool make_image_from_spec(const Cell* cells, uint32_t n, Cell* out);
bool image_has_alpha(Cell* img, bool remember);
void image_update_height(Cell* img);

uint32_t tuple_to_pixel(const Cell* tuple, uint32_t old);
void pixel_to_tuple(uint32_t pixel, Cell* out);
void fill_image_color(uint32_t* px, uint32_t color, uint32_t n, bool keep_alpha);
void fill_pixel_rect(uint32_t* px, uint32_t color, uint32_t w, uint32_t h, uint32_t pitch, bool keep_alpha);
void fill_alpha(uint32_t* px, uint8_t alpha, uint32_t n);
void fill_alpha_rect(uint32_t* px, uint8_t alpha, uint32_t w, uint32_t h, uint32_t pitch);
int64_t find_pixel(const uint32_t* px, uint32_t n, uint32_t pixel, bool rgb_only);
int64_t find_alpha(const uint32_t* px, uint32_t n, uint8_t alpha);
void pixels_to_rgb(const uint32_t* px, uint32_t n, uint8_t* out, bool with_alpha);
void rgb_to_pixels(const uint8_t* rgb, uint32_t n, uint32_t* px);
void copy_pixels(const uint32_t* src, uint32_t* dst, uint32_t n, bool keep_alpha);
void pixels_to_alpha(const uint32_t* px, uint32_t n, uint8_t* out);
void alpha_to_pixels(const uint8_t* alpha, uint32_t n, uint32_t* px);
// A w x h rectangle from (sx, sy) of src to (dx, dy) of dst, clipped to both.
void copy_pixel_rect(const Cell* src, int64_t sx, int64_t sy, Cell* dst, int64_t dx, int64_t dy, int64_t w,
                     int64_t h, bool keep_alpha);

// Renders a face object into a new image (the graphical editions define
// it); false where faces cannot be rendered.
bool render_face_image(const Cell* face, Cell* out);
