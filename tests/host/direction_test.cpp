// Dial directions behind the calibration fill: exact where the geometry is, the library's
// atan2 to within rounding elsewhere, and the same bits in both builds.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/internal.h"
#include "tests/host/host_test.h"

using host::detail::direction_deg;

namespace {

struct ExactCase {
  const char* name;
  double dx, dy;
  double degrees;
};

const ExactCase exact_cases[] = {
    {"right", 5, 0, 0},           {"down", 0, 7, 90},           {"left", -3, 0, 180},
    {"up", 0, -1, 270},           {"down right", 4, 4, 45},     {"down left", -4, 4, 135},
    {"up left", -4, -4, 225},     {"up right", 4, -4, 315},     {"on the pivot", 0, 0, 0},
};

uint64_t bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

}  // namespace

TEST(Direction, ExactOnAxesAndDiagonals) {
  for (const ExactCase& c : exact_cases) {
    EXPECT_EQ(direction_deg(c.dx, c.dy), c.degrees) << c.name;
  }
}

TEST(Direction, AgreesWithAtan2EverywhereElse) {
  for (int dx = -300; dx <= 300; dx += 7) {
    for (int dy = -300; dy <= 300; dy += 11) {
      double expected = std::atan2(dy, dx) * 180.0 / M_PI;
      if (expected < 0) expected += 360.0;
      const double got = direction_deg(dx, dy);
      ASSERT_GE(got, 0.0) << dx << "," << dy;
      ASSERT_LT(got, 360.0) << dx << "," << dy;
      ASSERT_NEAR(got, expected, 1e-11) << dx << "," << dy;
    }
  }
}

// The i386 build must not compute these on the x87 unit: the bits are those of the x86-64 build.
TEST(Direction, SameBitsInBothBuilds) {
  EXPECT_EQ(bits(direction_deg(82, -57)), bits(0x1.45322c49287f4p+8)) << direction_deg(82, -57);
  EXPECT_EQ(bits(direction_deg(-3, 250)), bits(0x1.6ac004498a8f7p+6)) << direction_deg(-3, 250);
}
