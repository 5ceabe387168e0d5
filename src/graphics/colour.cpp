// RGB and HSV, colour and luma keys, and the natives over them.
//
// The conversions keep the order of their tests fixed (red wins ties), so
// pure red has the hue 360, and they truncate rather than round: the
// bevels and the colour effects depend on the exact bytes.
#include "graphics/colour.h"

#include "boot_args.h"
#include "comp_view.h"
#include "kernel/core.h"

namespace gfx {

bool colour_rgb_to_hsv(uint32_t rgb, double* hue, double* sat, double* val) {
  double r = ((rgb >> 16) & 255) / 255.0, g = ((rgb >> 8) & 255) / 255.0, b = (rgb & 255) / 255.0;
  double mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
  double mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
  *val = mx;
  *sat = mx > 0 ? (mx - mn) / mx : 0;
  *hue = 0;
  if (*sat == 0) return false;
  double d = mx - mn, rc = (mx - r) / d, gc = (mx - g) / d, bc = (mx - b) / d, h;
  if (r == mx) {
    h = g == mn ? 5 + bc : 1 - gc;
  } else if (g == mx) {
    h = b == mn ? 1 + rc : 3 - bc;
  } else {
    h = r == mn ? 3 + gc : 5 - rc;
  }
  *hue = h * 60;
  return true;
}

uint32_t colour_hsv_to_rgb(double hue, double sat, double val) {
  if (hue == 360) hue = 0;
  double hh = hue / 60;
  int i = (int)hh;
  double f = hh - i, p = val * (1 - sat), q = val * (1 - sat * f), t = val * (1 - sat * (1 - f));
  double r, g, b;
  switch (i) {
    case 0: r = val, g = t, b = p; break;
    case 1: r = q, g = val, b = p; break;
    case 2: r = p, g = val, b = t; break;
    case 3: r = p, g = q, b = val; break;
    case 4: r = t, g = p, b = val; break;
    default: r = val, g = p, b = q; break;
  }
  auto c = [](double x) -> uint32_t {
    double v = x * 255;
    return v <= 0 ? 0 : v >= 255 ? 255 : (uint32_t)v;
  };
  return c(r) << 16 | c(g) << 8 | c(b);
}

void colour_bevel(int64_t colour, uint32_t* light, uint32_t* dark) {
  double h, s, v;
  if (colour >= 0 && colour_rgb_to_hsv((uint32_t)colour & 0xFFFFFF, &h, &s, &v)) {
    *light = colour_hsv_to_rgb(h, s, v + 0.25 > 1 ? 1 : v + 0.25);
    *dark = v - 0.25 > 0 ? colour_hsv_to_rgb(h, s, v - 0.25) : 0;
    return;
  }
  // A grey moves by a fixed step on every channel; no colour (-1) counts
  // by its low byte, as white.
  uint32_t b = (uint32_t)(colour & 255);
  uint32_t l = b + 63 > 255 ? 255 : b + 63, d = b < 63 ? 0 : b - 63;
  *light = l << 16 | l << 8 | l;
  *dark = d << 16 | d << 8 | d;
}

void image_key_to_alpha(Cell* image, uint32_t key, int mode) {
  if (image->type != T_IMAGE || (mode != 0 && mode != 1)) return;
  uint32_t* px = image_pixels(image);
  uint32_t n = image_pixel_count(image);
  bool changed = false;
  for (uint32_t i = 0; i < n; i++) {
    uint32_t p = px[i];
    bool hit;
    if (mode == 0) {
      hit = p == key;
    } else {
      uint32_t luma = (30 * ((p >> 16) & 255) + 59 * ((p >> 8) & 255) + 11 * (p & 255)) / 100;
      hit = luma <= key;
    }
    if (hit) {
      px[i] = p | 0xFF000000u;
      changed = true;
    }
  }
  if (changed) image_info(image)->flags = (image_info(image)->flags & ~IMAGE_NO_ALPHA) | IMAGE_HAS_ALPHA;
}

}  // namespace gfx

using namespace gfx;

static uint32_t tuple_rgb(const Cell* t) {
  const uint8_t* b = tuple_bytes(t);
  int n = tuple_len(t);
  return (uint32_t)(n > 0 ? b[0] : 0) << 16 | (uint32_t)(n > 1 ? b[1] : 0) << 8 | (n > 2 ? b[2] : 0);
}

// The result keeps the tuple's length and every byte after the third.
static Cell* tuple_with(const Cell* t, uint8_t a, uint8_t b, uint8_t c) {
  *RESULT_CELL = *t;
  if (tuple_len(RESULT_CELL) < 3) set_tuple_len(RESULT_CELL, 3);
  uint8_t* out = tuple_bytes(RESULT_CELL);
  out[0] = a, out[1] = b, out[2] = c;
  return RESULT_CELL;
}

Cell* N_rgb_to_hsv(Cell* args, Pos*) {
  const Cell* t = &args[ARG_rgb_to_hsv::rgb];
  double h, s, v;
  colour_rgb_to_hsv(tuple_rgb(t), &h, &s, &v);
  return tuple_with(t, (uint8_t)(h / 360 * 255), (uint8_t)(s * 255), (uint8_t)(v * 255));
}

Cell* N_hsv_to_rgb(Cell* args, Pos*) {
  const Cell* t = &args[ARG_hsv_to_rgb::hsv];
  uint32_t hsv = tuple_rgb(t);
  uint32_t rgb = colour_hsv_to_rgb(((hsv >> 16) & 255) * 360.0 / 255, ((hsv >> 8) & 255) / 255.0, (hsv & 255) / 255.0);
  return tuple_with(t, (uint8_t)(rgb >> 16), (uint8_t)(rgb >> 8), (uint8_t)rgb);
}
