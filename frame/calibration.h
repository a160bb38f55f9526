// calibration.h — value to needle angle through a calibration table.
#pragma once

#include <cstdint>

#include "frame/gauge.h"

// The needle angle (degrees clockwise from +x) for `value` over a table of `count` points
// whose angles the host has filled. Linear between neighbouring points; beyond either end the
// end segment continues. The table's values rise or fall strictly. A table of one point gives
// that point's angle; an empty table gives 0.
double calibration_angle(double value, const CalibrationPoint* table, uint32_t count);
