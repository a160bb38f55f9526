// calibration_test.cpp — calibration_angle over tables whose angles the host has filled.
#include "frame/calibration.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Points as the host leaves them after install: {x, y, value, angle}. Only value and angle
// matter to the lookup.
struct Table {
  const char* name;
  std::vector<CalibrationPoint> points;
};

// Five points over 200 → 390 degrees; the last two share a dial point, so the needle holds at
// 390 from 20 upwards.
const Table held_dial = {"held_dial",
                         {
                             // x,  y,  value, angle
                             {10, 80, -10.0, 200.0},
                             {20, 10, 0.0, 250.0},
                             {80, 10, 10.0, 300.0},
                             {90, 90, 20.0, 390.0},
                             {90, 90, 30.0, 390.0},
                         }};

// Two points opposite each other: half a turn per 500 ft, a turn per 1 000 ft at any value.
const Table altimeter_pointer = {"altimeter_pointer",
                                 {
                                     {150, 50, 0.0, 270.0},
                                     {150, 250, 500.0, 450.0},
                                 }};

struct AngleCase {
  const char* name;
  const Table* table;
  double value;
  double angle_deg;
};

const AngleCase angle_cases[] = {
    // name, table, value, angle (degrees)
    {"first_point", &held_dial, -10.0, 200.0},
    {"interior_point", &held_dial, 0.0, 250.0},
    {"second_interior_point", &held_dial, 10.0, 300.0},
    {"between_first_pair", &held_dial, -5.0, 225.0},
    {"between_interior_pair", &held_dial, 15.0, 345.0},
    {"between_shared_points", &held_dial, 25.0, 390.0},
    {"last_point", &held_dial, 30.0, 390.0},
    {"below_first", &held_dial, -20.0, 150.0},
    {"above_last_held", &held_dial, 100.0, 390.0},
    {"two_points_start", &altimeter_pointer, 0.0, 270.0},
    {"two_points_middle", &altimeter_pointer, 250.0, 360.0},
    {"two_points_above", &altimeter_pointer, 1000.0, 630.0},
    {"two_points_far_above", &altimeter_pointer, 12250.0, 270.0 + 12250.0 * 0.36},
    {"two_points_below", &altimeter_pointer, -250.0, 180.0},
};

// gtest names each case by its row name.
void PrintTo(const AngleCase& c, std::ostream* out) { *out << c.name; }

double angle_for(const std::vector<CalibrationPoint>& points, double value) {
  return calibration_angle(value, points.data(), static_cast<uint32_t>(points.size()));
}

class CalibrationAngle : public testing::TestWithParam<AngleCase> {};

TEST_P(CalibrationAngle, IncreasingTable) {
  const AngleCase& c = GetParam();
  EXPECT_DOUBLE_EQ(angle_for(c.table->points, c.value), c.angle_deg) << c.table->name;
}

// The same points stored with their values running downwards give the same needle angles.
TEST_P(CalibrationAngle, DecreasingTableGivesTheSame) {
  const AngleCase& c = GetParam();
  std::vector<CalibrationPoint> reversed(c.table->points.rbegin(), c.table->points.rend());
  EXPECT_DOUBLE_EQ(angle_for(reversed, c.value), c.angle_deg) << c.table->name;
}

INSTANTIATE_TEST_SUITE_P(Cases, CalibrationAngle, testing::ValuesIn(angle_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalibrationAngleDegenerate, NoTableOrOnePointDoesNotReadPastIt) {
  const CalibrationPoint one = {5, 5, 3.0, 42.0};
  EXPECT_EQ(calibration_angle(1.0, nullptr, 0), 0.0);
  EXPECT_EQ(calibration_angle(1.0, &one, 0), 0.0);
  EXPECT_EQ(calibration_angle(99.0, &one, 1), 42.0);
}

}  // namespace
