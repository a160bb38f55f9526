// gauges.h — the gauge headers of Orvik_Instr, in gauge-table order.
#pragma once

#include "frame/gauge.h"

// Lets an instrument's source file close a circle: each picture element stores its gauge header's
// address, as in .gauge = &clock_gauge, before that header is defined further down, and the header
// in turn takes the element list and mouse list.
extern GaugeHeader vertical_speed_gauge;
extern GaugeHeader omi_gauge;
extern GaugeHeader hsi_gauge;
extern GaugeHeader flaps_position_gauge;
extern GaugeHeader landing_gear_gauge;
extern GaugeHeader parking_brake_gauge;
extern GaugeHeader airspeed_gauge;
extern GaugeHeader rmi_gauge;
extern GaugeHeader dme1_gauge;
extern GaugeHeader dme2_gauge;
extern GaugeHeader radio_altimeter_gauge;
extern GaugeHeader radio_alt_switch_gauge;
extern GaugeHeader turn_coordinator_gauge;
extern GaugeHeader nav_gps_switch_gauge;
extern GaugeHeader magnetic_compass_gauge;
extern GaugeHeader clock_gauge;
extern GaugeHeader altimeter_gauge;
extern GaugeHeader gear_lamps_gauge;
extern GaugeHeader annunciator_gauge;
extern GaugeHeader autopilot_lights_gauge;
extern GaugeHeader autopilot_fd_selector_gauge;
extern GaugeHeader attitude_gauge;
extern GaugeHeader go_around_light_gauge;
// Defined in the same source file as clock_gauge, since both mouse lists use the same two
// clock-setting callbacks.
extern GaugeHeader timer_gauge;
extern GaugeHeader manual_autopilot_gauge;
