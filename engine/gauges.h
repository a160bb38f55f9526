// gauges.h — the gauge headers of Orvik_Engine, in gauge-table order.
#pragma once

#include "frame/gauge.h"

// Gives the module's linkage table, and dial elements that point back to their gauge before its
// definition, the instrument headers' addresses.
extern GaugeHeader torque_gauge;
extern GaugeHeader t5_temp_gauge;
extern GaugeHeader gas_generator_rpm_gauge;
extern GaugeHeader propeller_rpm_gauge;
extern GaugeHeader oil_press_gauge;
extern GaugeHeader oil_temp_gauge;
extern GaugeHeader oat_indicator_gauge;
extern GaugeHeader fuel_press_gauge;
extern GaugeHeader hydr_press_gauge;
// Switches and annunciators come between in the linkage table: tenth here, this gauge is
// thirty-seventh there.
extern GaugeHeader amp_volt_gauge;
extern GaugeHeader fuel_flow_gauge;
extern GaugeHeader fuel_quantity_left_gauge;
extern GaugeHeader fuel_quantity_right_gauge;
extern GaugeHeader fuel_consumption_gauge;
extern GaugeHeader brakes_press_gauge;
extern GaugeHeader throttle_quadrant_gauge;
extern GaugeHeader flaps_lever_gauge;
extern GaugeHeader autofeather_gauge;
