// direction.cpp — dial directions for the calibration fill.
//
// The C library's atan2 is not the same function in both builds (the i386 library computes it
// on the x87 unit), so needle angles would differ in their last bits between builds. This one
// uses only operations that IEEE arithmetic rounds exactly (+, −, ×, ÷, square root), which SSE2
// performs identically in both.
#include <cmath>

#include "host/internal.h"

namespace host::detail {
namespace {

constexpr double DEG_PER_RAD = 57.295779513082320876798154814105;

// atan t in degrees for 0 < t < 1. Two half-angle steps, atan t = 2 atan(t / (1 + √(1 + t²))),
// bring t below tan(π/16) ≈ 0.199, where thirteen terms of the series t − t³/3 + t⁵/5 − …
// leave an error below the last bit.
double atan_deg_unit(double t) {
  t = t / (1.0 + std::sqrt(1.0 + t * t));
  t = t / (1.0 + std::sqrt(1.0 + t * t));
  const double t2 = t * t;
  double sum = 0.0;
  for (int k = 12; k >= 0; --k) sum = 1.0 / (2 * k + 1) - t2 * sum;
  return 4.0 * t * sum * DEG_PER_RAD;
}

}  // namespace

double direction_deg(double dx, double dy) {
  const double ax = std::fabs(dx);
  const double ay = std::fabs(dy);
  if (ay == 0.0) return dx < 0.0 ? 180.0 : 0.0;
  if (ax == 0.0) return dy > 0.0 ? 90.0 : 270.0;

  // The angle inside the quadrant, 0 < a < 90.
  double a;
  if (ax == ay) {
    a = 45.0;
  } else if (ay < ax) {
    a = atan_deg_unit(ay / ax);
  } else {
    a = 90.0 - atan_deg_unit(ax / ay);
  }

  double deg;
  if (dx > 0.0) {
    deg = dy > 0.0 ? a : 360.0 - a;
  } else {
    deg = dy > 0.0 ? 180.0 - a : 180.0 + a;
  }
  return deg >= 360.0 ? deg - 360.0 : deg;
}

}  // namespace host::detail
