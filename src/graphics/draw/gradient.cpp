// Gradient shape functions and colour tables (gradient.h says why).
#include "graphics/draw/gradient.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "agg_bspline.h"
#include "agg_math.h"

namespace gfx {

namespace {

// Folds a raw distance v into the ramp length d. Repeat wraps into [0, d): with d = 100, v = -30
// gives 70. Reflect uses a period of 2d, taken in 64 bits so doubling a large d cannot overflow,
// and mirrors the second half: v = 130 gives r = 130, and since that is at least d it becomes 200
// - 130 = 70. Any other spread returns v unchanged.
int apply_spread(int v, int d, int spread) {
  if (spread == SPREAD_REPEAT) {
    int r = v % d;
    return r < 0 ? r + d : r;
  }
  if (spread == SPREAD_REFLECT) {
    int64_t p = 2 * (int64_t)d;
    int64_t r = v % p;
    if (r < 0) r += p;
    return (int)(r >= d ? p - r : r);
  }
  return v;
}

// Sub-pixel coordinates of a far-off pixel under a huge matrix can be any
// int: magnitudes are taken in 64 bits and results clamped to int.
int clamp_int(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int)v; }

// d is never zero here because gradient_distance replaces it. Diamond and diagonal take magnitudes
// in 64 bits and clamp the result to int. Conic scales the angle from atan2, shifted by pi into
// 0..2pi, linearly and divides it by d. An unknown kind gives 0.
int raw_distance(int kind, int x, int y, int d) {
  int64_t ax = x < 0 ? -(int64_t)x : x, ay = y < 0 ? -(int64_t)y : y;
  switch (kind) {
    case GRAD_RADIAL: return (int)agg::fast_sqrt((unsigned)x * (unsigned)x + (unsigned)y * (unsigned)y);
    case GRAD_DIAMOND: return clamp_int(std::max(ax, ay));
    case GRAD_LINEAR: return x;
    case GRAD_DIAGONAL: return clamp_int(ax * ay / d);
    case GRAD_CUBIC: return (int)agg::fast_sqrt((unsigned)(ax * ay));
    case GRAD_CONIC:
      return clamp_int((int64_t)((std::atan2((double)y, (double)x) + agg::pi) / (2 * agg::pi) * 33177600.0 / d));
  }
  return 0;
}

// Each kind is its own class, so the span generator's virtual call reaches gradient_distance with
// the kind fixed and with this object's own spread.
template <int Kind>
struct Gradient : GradientFunction {
  int calculate(int x, int y, int d) const override { return gradient_distance(Kind, spread, x, y, d); }
};

}  // namespace

int gradient_distance(int kind, int spread, int x, int y, int d) {
  // A zero ramp end becomes 1, so the divisions in diagonal and conic and the modulo in
  // apply_spread never divide by zero.
  if (d == 0) d = 1;
  return apply_spread(raw_distance(kind, x, y, d), d, spread);
}

// The caller owns the returned object.
GradientFunction* gradient_function_new(int kind) {
  switch (kind) {
    case GRAD_RADIAL: return new Gradient<GRAD_RADIAL>;
    case GRAD_CONIC: return new Gradient<GRAD_CONIC>;
    case GRAD_DIAMOND: return new Gradient<GRAD_DIAMOND>;
    case GRAD_LINEAR: return new Gradient<GRAD_LINEAR>;
    case GRAD_DIAGONAL: return new Gradient<GRAD_DIAGONAL>;
    case GRAD_CUBIC: return new Gradient<GRAD_CUBIC>;
  }
  return nullptr;
}

bool gradient_table_build(const uint8_t* stops, int n, agg::rgba8 table[256]) {
  if (n <= 0) return false;
  // The count is capped at 255 so the stops fit the fixed arrays below.
  if (n > 255) n = 255;
  double pos[255], ch[4][255];
  for (int i = 0; i < n; i++) {
    // Stops are spaced evenly over 0..1; with three stops they sit at 0, 0.5 and 1.
    pos[i] = n > 1 ? (double)i / (n - 1) : 0.0;
    for (int c = 0; c < 4; c++) ch[c][i] = stops[i * 4 + c] / 255.0;
  }
  agg::bspline spline[4];
  // Only three or more stops are fitted with a spline. Two stops are blended linearly, and one
  // stop fills the whole table.
  if (n >= 3)
    for (int c = 0; c < 4; c++) spline[c].init(n, pos, ch[c]);
  for (int m = 0; m < 256; m++) {
    double t = m / 255.0, v[4];
    for (int c = 0; c < 4; c++) {
      if (n == 1) v[c] = ch[c][0];
      else if (n == 2) v[c] = ch[c][0] + (ch[c][1] - ch[c][0]) * t;
      else v[c] = spline[c].get(t);
      // Spline values can overshoot the stops, so each channel is clamped to 0..1 before it is
      // scaled to a byte.
      v[c] = v[c] < 0 ? 0 : v[c] > 1 ? 1 : v[c];
    }
    // The fourth stop byte is transparency, and AGG colours carry opacity, so it is stored as 255
    // minus the scaled value.
    table[m] = agg::rgba8((uint8_t)(v[0] * 255), (uint8_t)(v[1] * 255), (uint8_t)(v[2] * 255),
                          (uint8_t)(255 - (uint8_t)(v[3] * 255)));
  }
  return true;
}

}  // namespace gfx
