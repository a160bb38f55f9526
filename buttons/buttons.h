// buttons.h — the gauge headers of Window_Buttons, for the Linkage record.
#pragma once

#include "frame/gauge.h"

// "Button01" to "Button31".
inline constexpr int BUTTON_COUNT = 31;

// The thirty-one headers in gauge-table order: gauge[0] is "Button01".
struct ButtonGaugeTable {
  GaugeHeader gauge[BUTTON_COUNT];
};

extern ButtonGaugeTable button_gauges;
