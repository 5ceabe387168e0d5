// The math natives: exp, logarithms, square root and the trigonometric
// functions.  Each takes one number and writes its decimal result into its
// argument cell.  Angles are degrees unless /radians is given (for the
// inverse functions /radians asks for the result in radians).
#include "boot_args.h"
#include "kernel/core.h"
#include <cmath>

static const double PI = 3.141592653589793;
static const double E = 2.718281828459045;

static double number_arg(const Cell* v) {
  if (v->type == T_INTEGER) return (double)VAL_INT(v);
  if (v->type == T_DECIMAL) return get_double(v);
  raise_error_arg(ERR_INVALID_ARG, v);
}

// The angle natives share one frame shape: the value, then /radians.
namespace ANGLE = ARG_sine;
static_assert(ARG_cosine::value == ANGLE::value && ARG_tangent::value == ANGLE::value &&
              ARG_arcsine::value == ANGLE::value && ARG_arccosine::value == ANGLE::value &&
              ARG_arctangent::value == ANGLE::value && ARG_cosine::radians == ANGLE::radians &&
              ARG_tangent::radians == ANGLE::radians && ARG_arcsine::radians == ANGLE::radians &&
              ARG_arccosine::radians == ANGLE::radians && ARG_arctangent::radians == ANGLE::radians);

// The result goes in the first slot, which every math native has.
static Cell* decimal_result(Cell* args, double r) {
  set_decimal(&args[0], r);
  return &args[0];
}

// The argument in radians, reduced into -pi..pi.  Sine is odd, so a negative
// angle is folded with sin(pi + t) = -sin t; tangent keeps the sign instead.
enum AngleMode { ANGLE_SINE = 0, ANGLE_COSINE = 1, ANGLE_TANGENT = 2 };
static double reduce_angle(const Cell* args, int mode) {
  double c = number_arg(&args[ANGLE::value]);
  if (!is_true(&args[ANGLE::radians])) c = c * PI * 0.005555555555555556;
  double s = 1.0;
  if (c < 0.0) {
    s = -1.0;
    c = -c;
    if (mode == ANGLE_SINE) c = PI + c;
  }
  if (c > 2.0 * PI) c = std::fmod(c, 2.0 * PI);
  if (c > PI) c = c - 2.0 * PI;
  return mode == ANGLE_TANGENT ? c * s : c;
}

// Results this close to 0 are rounding noise (sine of 180 degrees).
static double snap_zero(double r) { return std::fabs(r) < 2.220446049250313e-16 ? 0.0 : r; }

static double to_degrees(const Cell* args, double r) {
  return is_true(&args[ANGLE::radians]) ? r : r * 360.0 / (2.0 * PI);
}

Cell* N_exp(Cell* args, Pos*) {
  double r = std::pow(E, number_arg(&args[ARG_exp::power]));
  check_finite(r);
  return decimal_result(args, r);
}

static_assert(ARG_log_10::value == ARG_log_e::value && ARG_log_2::value == ARG_log_e::value);
static double positive_arg(const Cell* args) {
  double x = number_arg(&args[ARG_log_e::value]);
  if (!(x > 0.0)) raise_error(ERR_POSITIVE);
  return x;
}

Cell* N_log_10(Cell* args, Pos*) { return decimal_result(args, std::log10(positive_arg(args))); }
Cell* N_log_e(Cell* args, Pos*) { return decimal_result(args, std::log(positive_arg(args))); }
Cell* N_log_2(Cell* args, Pos*) { return decimal_result(args, std::log(positive_arg(args)) * 1.4426950408889634); }

Cell* N_square_root(Cell* args, Pos*) {
  double x = number_arg(&args[ARG_square_root::value]);
  if (x < 0.0) raise_error(ERR_POSITIVE);
  return decimal_result(args, std::sqrt(x));
}

Cell* N_sine(Cell* args, Pos*) { return decimal_result(args, snap_zero(std::sin(reduce_angle(args, ANGLE_SINE)))); }
Cell* N_cosine(Cell* args, Pos*) { return decimal_result(args, snap_zero(std::cos(reduce_angle(args, ANGLE_COSINE)))); }

Cell* N_tangent(Cell* args, Pos*) {
  double c = reduce_angle(args, ANGLE_TANGENT);
  if (decimals_near_equal(std::fabs(c), PI * 0.5)) raise_error(ERR_OVERFLOW);
  return decimal_result(args, std::tan(c));
}

static double unit_arg(const Cell* args) {
  double x = number_arg(&args[ANGLE::value]);
  if (x < -1.0 || x > 1.0) raise_error(ERR_OVERFLOW);
  return x;
}

Cell* N_arccosine(Cell* args, Pos*) { return decimal_result(args, to_degrees(args, std::acos(unit_arg(args)))); }
Cell* N_arcsine(Cell* args, Pos*) { return decimal_result(args, to_degrees(args, std::asin(unit_arg(args)))); }
Cell* N_arctangent(Cell* args, Pos*) { return decimal_result(args, to_degrees(args, std::atan(number_arg(&args[ARG_arctangent::value])))); }
