// module.cpp — Orvik_Engine's exported records: engine instruments and controls, systems
// switches and annunciators.
#include "engine/gauges.h"
#include "frame/module.h"

namespace {

void engine_init() {}
void engine_shutdown() {}

}  // namespace

extern "C" {
ORVIK_EXPORT ImportTableRecord ImportTable = import_table();

// The gauge table, one gauge per line in table order; the systems switches and annunciators
// take their places between the instruments.
ORVIK_EXPORT auto Linkage = linkage(0x800, engine_init, engine_shutdown,
                                    &torque_gauge,
                                    &t5_temp_gauge,
                                    &gas_generator_rpm_gauge,
                                    &propeller_rpm_gauge,
                                    &oil_press_gauge,
                                    &oil_temp_gauge,
                                    &oat_indicator_gauge,
                                    &fuel_press_gauge,
                                    &hydr_press_gauge,
                                    // Prop_Synch … Annunciator_Starter
                                    &amp_volt_gauge,
                                    // Annunciator_ACBus1 … ACBus2_Switch
                                    &fuel_flow_gauge,
                                    &fuel_quantity_left_gauge,
                                    &fuel_quantity_right_gauge,
                                    // Shut_Off_Valve_Left … CrossFeed_Lamp
                                    &fuel_consumption_gauge,
                                    &brakes_press_gauge,
                                    &throttle_quadrant_gauge,
                                    &flaps_lever_gauge,
                                    &autofeather_gauge);
}
