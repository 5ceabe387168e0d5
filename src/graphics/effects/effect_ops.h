// The pixel operations behind the face effects, on plain pixel buffers.
//
// The pipeline (effects.cpp) decides which images an effect reads and
// writes; the operations here only see pixels: a Px is a pointer, a width
// and a height, rows packed without padding.  A pixel read as a 32-bit
// number is T << 24 | R << 16 | G << 8 | B, T being transparency (0 opaque,
// 255 clear); colours are 0xRRGGBB with T 0.  Keeping the operations free of
// cells means none of them can allocate, run the collector or raise, so the
// pipeline may hold raw pixel pointers across any of them, and the unit
// tests can drive them on small vectors.
//
// Unless a comment says otherwise, dst and src have the same size and may
// be the same buffer (the pipeline works in place on images it owns).
#pragma once
#include <cstdint>

namespace fx {

struct Px {
  uint32_t* p = nullptr;
  int w = 0, h = 0;
  uint32_t& at(int x, int y) const { return p[(size_t)y * (size_t)w + (size_t)x]; }
  size_t count() const { return (size_t)w * (size_t)h; }
};

inline int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
inline int ch_r(uint32_t p) { return (int)(p >> 16 & 255); }
inline int ch_g(uint32_t p) { return (int)(p >> 8 & 255); }
inline int ch_b(uint32_t p) { return (int)(p & 255); }
inline int ch_t(uint32_t p) { return (int)(p >> 24); }
inline uint32_t pix(int t, int r, int g, int b) {
  return (uint32_t)t << 24 | (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
}

void fill(Px img, uint32_t pixel);
// A w x h block of src from (sx, sy) to (dx, dy) of dst, cut to both.
void copy_rect(Px dst, int dx, int dy, Px src, int sx, int sy, int w, int h);

// ---- geometry (effect_geometry.cpp) -------------------------------------------
// dst covered by copies of src; (ox, oy) is where dst's origin lies in the
// plane of copies.
void tile(Px dst, Px src, int ox, int oy);
// Nearest-neighbour scaling of src to dst's size (different buffers).
void fit(Px dst, Px src);
void flip(Px dst, Px src, bool mirror, bool upside_down);
void reflect(Px dst, Px src, int rx, int ry);
// dst is H x W for 90 and 270; src and dst differ except for 180.
void rotate(Px dst, Px src, int angle);
// dst is (src.w + dx) x (src.h + dy); column px and row py are repeated.
void extend(Px dst, Px src, int px, int py, int dx, int dy);

// ---- colour (effect_colour.cpp) -------------------------------------------------
struct Hsv { double h, s, v; };
// False for a grey colour (hue and saturation then mean nothing).
bool rgb_to_hsv(uint32_t colour, Hsv* out);
uint32_t hsv_to_rgb(double h, double s, double v);

uint32_t invert_colour(uint32_t c);
uint32_t grayscale_colour(uint32_t c);
uint32_t luma_colour(uint32_t c, int n);
uint32_t tint_colour(uint32_t c, int n);
uint32_t colorize_colour(uint32_t c, uint32_t k);
void invert(Px dst, Px src);
void grayscale(Px dst, Px src);
void luma(Px dst, Px src, int n);
void tint(Px dst, Px src, int n);
void contrast(Px dst, Px src, int n);
void colorize(Px dst, Px src, uint32_t k, int amount);
void hsv(Px dst, Px src, int h, int s, int v);
void alphamul(Px dst, Px src, int n);
// With an image m: over the area both cover.
void multiply_image(Px dst, Px src, Px m);
void multiply_colour(Px dst, Px src, uint32_t k);
void difference_image(Px dst, Px src, Px m);
void difference_colour(Px dst, Px src, uint32_t k);
void add(Px dst, Px src, Px m, int ox, int oy);
void mix(Px dst, Px src, Px m, int ox, int oy);
void gradcol(Px dst, Px src, Px g);

// ---- filters (effect_filter.cpp) ------------------------------------------------
// These read neighbours, so dst and src must differ.
void blur(Px dst, Px src);
void sharpen(Px dst, Px src);
void convolve_int(Px dst, Px src, const int kernel[9]);
void emboss(Px dst, Px src);
void convolve(Px dst, Px src, const double kernel[9], double divisor, double offset, bool grey);
void anti_alias(Px dst, Px src);

// ---- drawn and generated (effect_drawn.cpp) ------------------------------------
void draw_line(Px img, int x0, int y0, int x1, int y1, uint32_t colour, int width);
void cross(Px img, uint32_t colour);
void oval(Px img, uint32_t colour);
void arrow(Px img, uint32_t colour, double scale, double xscale);
void grid(Px img, int sx, int sy, int ox, int oy, uint32_t colour, int wx, int wy);
// face: the face colour as a pixel (transparent white for none).
void round_tab(Px img, int px, int py, uint32_t colour, int radius, int border, uint32_t face);
// has_dir false: no pair given.
void gradient(Px img, bool has_dir, int dx, int dy, uint32_t c1, uint32_t c2);
void chisel(Px img, int64_t face_colour);
// dst is (src.w + k) x (src.h + k).
void shadow_pad(Px dst, Px src);
void shadow_hard(Px img);
// img is the padded image; dst the same size, different buffers; mask a
// scratch buffer of two images' worth of pixels.
void shadow_smooth(Px dst, Px img, uint32_t* scratch);

}  // namespace fx
