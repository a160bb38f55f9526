// calibration.cpp — calibration_angle.
#include "frame/calibration.h"

#include <cmath>

namespace {

bool encloses(const CalibrationPoint& a, const CalibrationPoint& b, double v) {
  return (a.value <= v && v <= b.value) || (b.value <= v && v <= a.value);
}

}  // namespace

double calibration_angle(double value, const CalibrationPoint* table, uint32_t count) {
  if (table == nullptr || count == 0) return 0.0;
  if (count == 1) return table[0].angle;

  const CalibrationPoint& first = table[0];
  const CalibrationPoint& last = table[count - 1];
  const double low = std::fmin(first.value, last.value);
  const double high = std::fmax(first.value, last.value);

  // Inside the table: the first neighbouring pair that encloses the value, ends included.
  // Outside it: the end segment nearer the value.
  uint32_t pair = 0;
  if (low < value && value < high) {
    while (pair + 2 < count && !encloses(table[pair], table[pair + 1], value)) ++pair;
  } else if (std::fabs(value - last.value) <= std::fabs(value - first.value)) {
    pair = count - 2;
  }

  const CalibrationPoint& a = table[pair];
  const CalibrationPoint& b = table[pair + 1];
  return (a.angle * (value - b.value) + b.angle * (a.value - value)) / (a.value - b.value);
}
