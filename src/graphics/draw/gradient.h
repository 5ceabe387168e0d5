// Gradient shape functions and colour tables for the DRAW fill.
//
// A gradient is three things: a shape function that turns a point of the
// gradient's plane into a distance (AGG's span_gradient calls it), a table
// of 256 colours built once per `fill-pen` from the colour stops, and a
// matrix placing the plane (kept by the context).  The functions are a small
// class family because the span generator holds one through a pointer and
// each shape remembers which one was current.
#pragma once
#include <cstdint>

#include "graphics/draw/agg_colors.h"

namespace gfx {

enum GradientKind { GRAD_RADIAL = 0, GRAD_CONIC, GRAD_DIAMOND, GRAD_LINEAR, GRAD_DIAGONAL, GRAD_CUBIC };
enum GradientSpread { SPREAD_NORMAL = 0, SPREAD_REPEAT, SPREAD_REFLECT };

struct GradientFunction {
  int spread = SPREAD_NORMAL;
  virtual ~GradientFunction() = default;
  // x, y and d are in 1/16 pixel; d is the end of the ramp.
  virtual int calculate(int x, int y, int d) const = 0;
  void set_spread(int s) { spread = s; }
};

// A new function of the given kind (null for an unknown kind).
GradientFunction* gradient_function_new(int kind);
// The raw distance of one kind with the spread applied (the virtual
// calculate of each class is this).
int gradient_distance(int kind, int spread, int x, int y, int d);

// 256 colours from n stops of four bytes red, green, blue, transparency.
// False (and no table) with no stop; one stop gives a solid table.
bool gradient_table_build(const uint8_t* stops, int n, agg::rgba8 table[256]);

// What AGG's span_gradient wants of the two pieces.
struct GradientAdaptor {
  const GradientFunction* f;
  int calculate(int x, int y, int d) const { return f->calculate(x, y, d); }
};
struct ColorTable {
  const agg::rgba8* c;
  static unsigned size() { return 256; }
  const agg::rgba8& operator[](unsigned i) const { return c[i]; }
};

}  // namespace gfx
