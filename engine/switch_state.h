// switch_state.h — the positions of the systems switches that the simulator does not keep.
//
// One table for the whole module, shared by every installed copy of every gauge: the switches
// write it on a click, the annunciators and the fuel-supply logic read it. Each state is 0 or 1
// and holds its initial value from the moment the module is loaded; no notification resets
// it, so installing, removing or re-installing a gauge leaves every position where it was.
// `cross_feed_open` alone is no switch position: the cross-feed switch copies it from the
// simulator's cross-feed variable at each of its updates.
#pragma once

#include <cstdint>

extern int32_t seat_belts_on;     // 0  "SeatBelts_Switch"
extern int32_t no_smoking_on;     // 0  "NoSmoking_Switch"
extern int32_t open_left_on;      // 0  "OpenLeft_Switch"
extern int32_t open_right_on;     // 0  "OpenRight_Switch"
extern int32_t ac_bus1_on;        // 0  "ACBus1_Switch"
extern int32_t ac_bus2_on;        // 0  "ACBus2_Switch"
extern int32_t cross_feed_open;   // 0  from variable 307 at each "Cross_Feed_Switch" update
extern int32_t left_valve_open;   // 1  "Shut_Off_Valve_Left"; engine 1 fuel supply
extern int32_t right_valve_open;  // 1  "Shut_Off_Valve_Right"; engine 2 fuel supply
extern int32_t left_pump_on;      // 1  "Main_Fuel_Pump_Switch_Left"; engine 1 fuel supply
extern int32_t right_pump_on;     // 1  "Main_Fuel_Pump_Switch_Right"; engine 2 fuel supply
extern int32_t dummy1_on;         // 0  "Dummy_Switch1", its own picture only
extern int32_t dummy2_on;         // 0  "Dummy_Switch2"
extern int32_t dummy3_on;         // 0  "Dummy_Switch3"
extern int32_t dummy4_on;         // 0  "Dummy_Switch4"
