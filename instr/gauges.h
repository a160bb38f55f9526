// gauges.h — the gauge headers of Orvik_Instr, in gauge-table order.
#pragma once

#include "frame/gauge.h"

extern GaugeHeader vertical_speed_gauge;
extern GaugeHeader airspeed_gauge;
extern GaugeHeader radio_altimeter_gauge;
extern GaugeHeader radio_alt_switch_gauge;
extern GaugeHeader altimeter_gauge;
extern GaugeHeader autopilot_lights_gauge;
extern GaugeHeader autopilot_fd_selector_gauge;
extern GaugeHeader manual_autopilot_gauge;
