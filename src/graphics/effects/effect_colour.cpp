// Colour effects: one pixel at a time, alone or against a colour or a
// second image.
//
// Each operation is a loop over pixels with the arithmetic spelled out as
// the effect defines it (integer divisions truncate toward zero), so a
// result can be checked by hand.  The face-colour forms share the pixel
// formulas, which is why most image loops call the colour routine.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/colour.h"
#include "graphics/effects/effect_ops.h"

namespace fx {

// ---- HSV (the shared conversions) ---------------------------------------------------------------

bool rgb_to_hsv(uint32_t c, Hsv* out) { return gfx::colour_rgb_to_hsv(c & 0xFFFFFF, &out->h, &out->s, &out->v); }

// Forwards to the shared conversion; unlike rgb_to_hsv it takes no mask, so the result's top byte
// is whatever that routine returns.
uint32_t hsv_to_rgb(double h, double s, double v) { return gfx::colour_hsv_to_rgb(h, s, v); }

// ---- the face-colour forms ----------------------------------------------------------

uint32_t invert_colour(uint32_t c) { return c ^ 0x00FFFFFFu; }

uint32_t grayscale_colour(uint32_t c) {
  // The weighted sum is scaled by 0.01 in double and truncated by the cast. For example, r=g=b=100
  // gives (3000+5900+1100)*0.01 = 100.
  int g = (int)((30 * ch_r(c) + 59 * ch_g(c) + 11 * ch_b(c)) * 0.01);
  return (c & 0xFF000000u) | pix(0, g, g, g);
}

uint32_t luma_colour(uint32_t c, int n) {
  // Clamping to ±255 caps the shift, so n=300 acts like 255. The top byte is kept, and each
  // channel is clamped after the shift.
  n = std::clamp(n, -255, 255);
  return (c & 0xFF000000u) | pix(0, clamp255(ch_r(c) + n), clamp255(ch_g(c) + n), clamp255(ch_b(c) + n));
}

namespace {
struct TintAngle { int c, s; };
// Degrees, clamped to ±180, are turned into cos and sin in 8.8 fixed point; n=0 gives {256, 0}.
TintAngle tint_angle(int n) {
  n = std::clamp(n, -180, 180);
  double a = n * (3.14159 / 180);
  return {(int)(std::cos(a) * 256), (int)(std::sin(a) * 256)};
}
// Splits the pixel into integer y, u and v parts, rotates (u, v) by the fixed-point angle, and
// rebuilds the channels from y. With angle {256, 0}, u2=u, so red comes back as y+u, which is R up
// to truncation.
uint32_t tint_with(uint32_t p, TintAngle a) {
  int R = ch_r(p), G = ch_g(p), B = ch_b(p);
  int y = (30 * R + 11 * B + 59 * G) / 100;
  int u = (70 * R - 11 * B - 59 * G) / 100;
  int v = (89 * B - 30 * R - 59 * G) / 100;
  int v2 = (v * a.c - u * a.s) / 256;
  int u2 = (u * a.c + v * a.s) / 256;
  return (p & 0xFF000000u) | pix(0, clamp255(y + u2), clamp255(y + (-51 * u - 19 * v2) / 100), clamp255(y + v2));
}
}  // namespace

uint32_t tint_colour(uint32_t c, int n) { return tint_with(c, tint_angle(n)); }

// The brightest channel e scales k's value. If k will not convert, the result is a gray taken from
// k's low byte times e/255.
uint32_t colorize_colour(uint32_t c, uint32_t k) {
  int e = std::max({ch_r(c), ch_g(c), ch_b(c)});
  Hsv h;
  if (rgb_to_hsv(k, &h)) return hsv_to_rgb(h.h, h.s, e * h.v / 255);
  int g = ch_b(k) * e / 255;
  return pix(0, g, g, g);
}

// ---- image forms ----------------------------------------------------------------------

void invert(Px dst, Px src) {
  size_t n = src.count();
  for (size_t i = 0; i < n; i++) dst.p[i] = src.p[i] ^ 0x00FFFFFFu;
}

void grayscale(Px dst, Px src) {
  size_t n = src.count();
  for (size_t i = 0; i < n; i++) dst.p[i] = grayscale_colour(src.p[i]);
}

void luma(Px dst, Px src, int n) {
  size_t count = src.count();
  for (size_t i = 0; i < count; i++) dst.p[i] = luma_colour(src.p[i], n);
}

void tint(Px dst, Px src, int n) {
  TintAngle a = tint_angle(n);
  size_t count = src.count();
  for (size_t i = 0; i < count; i++) dst.p[i] = tint_with(src.p[i], a);
}

// Stretches each channel away from its own mean when n>0 and pulls it toward the mean when n<0.
// Mean 100, v=150, n=18 gives 100+50*36/18=200; n=-128 gives 100+50*18/153=105.
void contrast(Px dst, Px src, int n) {
  size_t count = src.count();
  // Also stops the mean from dividing by zero when the image is empty.
  if (n == 0 || count == 0) {
    if (dst.p != src.p) std::copy(src.p, src.p + count, dst.p);
    return;
  }
  int64_t sum[3] = {0, 0, 0};
  for (size_t i = 0; i < count; i++) {
    sum[0] += ch_r(src.p[i]);
    sum[1] += ch_g(src.p[i]);
    sum[2] += ch_b(src.p[i]);
  }
  int mean[3];
  for (int c = 0; c < 3; c++) mean[c] = (int)(sum[c] / (int64_t)count);
  // The strength is capped at 128, and abs is taken in 64 bits so the most negative int is not
  // negated as an int.
  int a = (int)std::min<int64_t>(std::abs((int64_t)n), 128);
  // A table per channel: 256 entries instead of a division per pixel.
  uint8_t table[3][256];
  for (int c = 0; c < 3; c++)
    for (int v = 0; v < 256; v++)
      table[c][v] = (uint8_t)clamp255(n < 0 ? mean[c] + (v - mean[c]) * 18 / (a + 25)
                                            : mean[c] + (v - mean[c]) * (a + 18) / 18);
  for (size_t i = 0; i < count; i++) {
    uint32_t p = src.p[i];
    dst.p[i] = (p & 0xFF000000u) | pix(0, table[0][ch_r(p)], table[1][ch_g(p)], table[2][ch_b(p)]);
  }
}

// Builds one colour per brightness level, indexed by a pixel's brightest channel. amount 255 uses
// k's saturation; amount 0 uses 1-vi, so bright levels lose saturation.
void colorize(Px dst, Px src, uint32_t k, int amount) {
  int f = std::clamp(amount, 0, 255);
  uint32_t table[256];
  Hsv h;
  if (rgb_to_hsv(k, &h)) {
    for (int i = 0; i < 256; i++) {
      double vi = i * h.v / 255;
      double s = ((1 - vi) * (255 - f) + f * h.s) / 255;
      table[i] = hsv_to_rgb(h.h, s, vi);
    }
  } else {
    for (int i = 0; i < 256; i++) {
      int g = i * ch_b(k) / 255;
      table[i] = pix(0, g, g, g);
    }
  }
  size_t count = src.count();
  for (size_t i = 0; i < count; i++) {
    uint32_t p = src.p[i];
    dst.p[i] = (p & 0xFF000000u) | table[std::max({ch_r(p), ch_g(p), ch_b(p)})];
  }
}

void hsv(Px dst, Px src, int hh, int ss, int vv) {
  // 127 and 128 are the neutral inputs; hh=255 gives dh = 128*1.40625 = 180. Hue is clamped to
  // 0..360, not wrapped.
  double dh = (hh - 127) * 1.40625, ds = (ss - 128) / 128.0, dv = (vv - 128) / 128.0;
  size_t count = src.count();
  for (size_t i = 0; i < count; i++) {
    uint32_t p = src.p[i];
    Hsv k;
    if (rgb_to_hsv(p, &k)) {
      k.h = std::clamp(k.h + dh, 0.0, 360.0);
      k.s = std::clamp(k.s + ds, 0.0, 1.0);
    } else {
      k.s = 0;
    }
    k.v = std::clamp(k.v + dv, 0.0, 1.0);
    dst.p[i] = (p & 0xFF000000u) | hsv_to_rgb(k.h, k.s, k.v);
  }
}

void alphamul(Px dst, Px src, int n) {
  if (n < 0) n = 0;
  size_t count = src.count();
  for (size_t i = 0; i < count; i++) {
    uint32_t p = src.p[i];
    // a scales 255 minus the top byte by (255-n)/255. With top byte 0 and n=128: a=127, so the new
    // top byte is 128. Any n of 256 or more sets it to 255.
    int a = n < 256 ? (255 - ch_t(p)) * (255 - n) / 255 : 0;
    dst.p[i] = (p & 0x00FFFFFFu) | (uint32_t)(255 - a) << 24;
  }
}

namespace {
// op receives a channel and its byte index (2, 1 or 0), which byte_of maps to the colour's
// matching byte.
template <class Op>
void per_channel(Px dst, Px src, Op op) {
  size_t count = src.count();
  for (size_t i = 0; i < count; i++) {
    uint32_t p = src.p[i];
    dst.p[i] = (p & 0xFF000000u) | pix(0, op(ch_r(p), 2), op(ch_g(p), 1), op(ch_b(p), 0));
  }
}
// Over the area both images cover: channel c of dst from c and m's channel.
template <class Op>
void with_image(Px dst, Px src, Px m, int ox, int oy, Op op) {
  // Copying first keeps the pixels outside the overlap.
  if (dst.p != src.p) std::copy(src.p, src.p + src.count(), dst.p);
  // The ends are worked out in 64 bits, so a large offset plus m's size cannot overflow int.
  int y1 = (int)std::min<int64_t>(src.h, (int64_t)oy + m.h), x1 = (int)std::min<int64_t>(src.w, (int64_t)ox + m.w);
  for (int y = oy; y < y1; y++)
    for (int x = ox; x < x1; x++) {
      uint32_t p = src.at(x, y), q = m.at(x - ox, y - oy);
      dst.at(x, y) = (p & 0xFF000000u) |
                     pix(0, op(ch_r(p), ch_r(q), q), op(ch_g(p), ch_g(q), q), op(ch_b(p), ch_b(q), q));
    }
}
int byte_of(uint32_t k, int shift) { return (int)(k >> (shift * 8) & 255); }
}  // namespace

void multiply_image(Px dst, Px src, Px m) {
  // v=128 leaves c as it is: 255*128/128+c-255 = c.
  with_image(dst, src, m, 0, 0, [](int c, int v, uint32_t) { return clamp255(255 * v / 128 + c - 255); });
}
void multiply_colour(Px dst, Px src, uint32_t k) {
  // A byte of 128 in k keeps the channel; larger bytes brighten it, capped at 255.
  per_channel(dst, src, [k](int c, int s) { return std::min(c * byte_of(k, s) / 128, 255); });
}
void difference_image(Px dst, Px src, Px m) {
  with_image(dst, src, m, 0, 0, [](int c, int v, uint32_t) { return std::abs(c - v); });
}
void difference_colour(Px dst, Px src, uint32_t k) {
  per_channel(dst, src, [k](int c, int s) { return std::abs(c - byte_of(k, s)); });
}
void add(Px dst, Px src, Px m, int ox, int oy) {
  // Negative offsets are treated as 0, so m's origin never lies left of or above src.
  with_image(dst, src, m, std::max(ox, 0), std::max(oy, 0),
             [](int c, int v, uint32_t) { return std::min(c + v, 255); });
}
void mix(Px dst, Px src, Px m, int ox, int oy) {
  with_image(dst, src, m, std::max(ox, 0), std::max(oy, 0),
             [](int c, int v, uint32_t q) { return (v * (255 - ch_t(q)) + c * ch_t(q)) / 255; });
}

void gradcol(Px dst, Px src, Px g) {
  // A gradient channel of 128 leaves the source channel unchanged.
  with_image(dst, src, g, 0, 0, [](int c, int v, uint32_t) { return std::min(c * v / 128, 255); });
}

}  // namespace fx
