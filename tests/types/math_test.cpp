// The math natives against the C library, with their domain errors.
#include "scalar_support.h"

#include <cmath>

// Declared here so their addresses can be placed in the table below as NativeFn values. Each one
// receives a frame of argument cells and a position pointer.
Cell* N_exp(Cell* args, Pos* pos);
Cell* N_log_10(Cell* args, Pos* pos);
Cell* N_log_2(Cell* args, Pos* pos);
Cell* N_log_e(Cell* args, Pos* pos);
Cell* N_square_root(Cell* args, Pos* pos);
Cell* N_cosine(Cell* args, Pos* pos);
Cell* N_sine(Cell* args, Pos* pos);
Cell* N_tangent(Cell* args, Pos* pos);
Cell* N_arccosine(Cell* args, Pos* pos);
Cell* N_arcsine(Cell* args, Pos* pos);
Cell* N_arctangent(Cell* args, Pos* pos);

namespace {
// L records the source line of each table row, so a failing row can be reported by the line it was
// written on.
#define L __LINE__
// PI is given to full double precision and is used both as a radian argument and when building the
// expected degree values.
const double PI = 3.141592653589793;

// call builds the three-cell frame the natives read: the argument, the radians flag as a logic
// cell, then an end marker. It passes a null position and checks that the result is a decimal
// before unwrapping it. Without the radians refinement, the argument is read in degrees.
double call(NativeFn fn, Cell v, bool radians = false) {
  Cell frame[3];
  frame[0] = v;
  set_logic(&frame[1], radians);
  set_end(&frame[2]);
  Cell* r = fn(frame, nullptr);
  EXPECT_EQ(r->type, T_DECIMAL);
  return get_double(r);
}

TEST_F(Scalar, MathAgainstTheCLibrary) {
  // Each row is a native, its argument, the radians flag, the expected result and the line the row
  // was written on.
  struct C { NativeFn fn; Cell arg; bool radians; double want; int line; };
  const C cases[] = {
      {N_exp, I(1), false, 2.718281828459045, L},
      {N_exp, D(-2.5), false, std::pow(2.718281828459045, -2.5), L},
      {N_exp, I(0), false, 1.0, L},
      {N_log_10, I(1000), false, 3.0, L},
      {N_log_10, D(2.5), false, std::log10(2.5), L},
      {N_log_e, D(2.718281828459045), false, std::log(2.718281828459045), L},
      {N_log_e, I(1), false, 0.0, L},
      {N_log_2, I(8), false, std::log(8.0) * 1.4426950408889634, L},
      {N_square_root, I(0), false, 0.0, L},
      {N_square_root, I(2), false, std::sqrt(2.0), L},
      {N_square_root, D(0.25), false, 0.5, L},
      {N_sine, I(180), false, 0.0, L},
      {N_sine, I(-180), false, 0.0, L},
      {N_sine, I(90), false, 1.0, L},
      {N_sine, I(30), false, std::sin(30 * PI * 0.005555555555555556), L},
      {N_sine, I(-30), false, -std::sin(30 * PI * 0.005555555555555556), L},
      {N_sine, I(390), false, std::sin(std::fmod(390 * PI * 0.005555555555555556, 2 * PI)), L},
      {N_sine, D(PI / 6), true, std::sin(PI / 6), L},
      {N_cosine, I(90), false, 0.0, L},
      {N_cosine, I(0), false, 1.0, L},
      {N_cosine, I(-60), false, std::cos(60 * PI * 0.005555555555555556), L},
      {N_cosine, D(PI), true, -1.0, L},
      {N_tangent, I(45), false, std::tan(45 * PI * 0.005555555555555556), L},
      {N_tangent, I(-45), false, -std::tan(45 * PI * 0.005555555555555556), L},
      {N_tangent, I(0), false, 0.0, L},
      {N_arcsine, I(1), false, 90.0, L},
      {N_arcsine, I(1), true, PI / 2, L},
      {N_arcsine, D(-0.5), false, std::asin(-0.5) * 360.0 / (2 * PI), L},
      {N_arccosine, I(-1), false, 180.0, L},
      {N_arccosine, D(0.5), true, std::acos(0.5), L},
      {N_arctangent, I(1), false, 45.0, L},
      {N_arctangent, D(1e300), true, std::atan(1e300), L},
  };
  // Rows are compared with near equality rather than exact equality, because degree inputs pass
  // through a conversion factor before the C function is applied.
  for (const C& c : cases) {
    double got = call(c.fn, c.arg, c.radians);
    EXPECT_TRUE(decimals_near_equal(got, c.want)) << "line " << c.line << ": " << got << " want " << c.want;
  }
  // The results the rounding snap makes exact.
  EXPECT_EQ(call(N_sine, I(180)), 0.0);
  // The cosine of 90 degrees must be exactly zero, not the tiny residue that the C cosine of the
  // converted angle leaves.
  EXPECT_EQ(call(N_cosine, I(90)), 0.0);
  EXPECT_EQ(call(N_sine, I(-180)), 0.0);
  // Away from the snapped points, the value must equal the C library result bit for bit, so the
  // snap must not touch ordinary results.
  EXPECT_EQ(call(N_sine, I(30)), std::sin(PI * 30 * 0.005555555555555556));
}

// Logarithms and square root reject their inputs with ERR_POSITIVE. Overflowing exp, tangent at
// its poles and inverse sine or cosine outside -1..1 all raise ERR_OVERFLOW.
TEST_F(Scalar, MathDomainErrors) {
  EXPECT_RAISES(ERR_OVERFLOW, call(N_exp, I(1000)));
  EXPECT_RAISES(ERR_POSITIVE, call(N_log_10, I(0)));
  EXPECT_RAISES(ERR_POSITIVE, call(N_log_e, I(-1)));
  // Negative zero is rejected just as zero is for log-10 above, so the check is not a plain sign
  // test.
  EXPECT_RAISES(ERR_POSITIVE, call(N_log_2, D(-0.0)));
  EXPECT_RAISES(ERR_POSITIVE, call(N_square_root, D(-1e-300)));
  // Tangent raises an error at each odd multiple of 90 degrees tried here (90, -90, 270) rather
  // than returning a huge finite number.
  EXPECT_RAISES(ERR_OVERFLOW, call(N_tangent, I(90)));
  EXPECT_RAISES(ERR_OVERFLOW, call(N_tangent, I(-90)));
  EXPECT_RAISES(ERR_OVERFLOW, call(N_tangent, I(270)));
  EXPECT_RAISES(ERR_OVERFLOW, call(N_tangent, D(PI / 2), true));
  // Arguments just outside the range, such as -1.0000001 for arcsine, are enough to raise an
  // error.
  EXPECT_RAISES(ERR_OVERFLOW, call(N_arccosine, I(2)));
  EXPECT_RAISES(ERR_OVERFLOW, call(N_arcsine, D(-1.0000001)));
}

}  // namespace
