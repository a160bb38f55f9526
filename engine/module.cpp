// module.cpp — Orvik_Engine's exported records: engine instruments and controls, systems
// switches and annunciators.
#include "engine/gauges.h"
#include "engine/systems.h"
#include "frame/module.h"

namespace {

// Publishes the module to the simulator through two exported records: an import table, and a
// linkage record carrying this start function, its shutdown partner and the address of each gauge
// header. Control then runs through the headers rather than this code: a header leads to the
// elements to draw, the mouse areas to answer and, where one is set, the callback to notify. Both
// module-level functions are empty, so set-up tied to a gauge belongs in its callback; a switch,
// for example, creates its click sound on the install notification. Switch positions need no
// start-up code either, as they have static initial values.
void engine_init() {}
// Click sounds are not released here: the last installed copy of a switch frees its device and
// buffer on its kill notification. Linkage takes the address of both empty functions, so neither
// can be dropped on its own.
void engine_shutdown() {}

}  // namespace

extern "C" {
// C linkage keeps both exported names unmangled, since the simulator looks them up by name. This
// record is not const because the simulator fills in its panel function table when it loads the
// module. Linkage below is constinit, which works because it needs only the headers' addresses, so
// it does not depend on the order in which the gauge files initialise. Switches and annunciators
// must be picked by their ids, because their own tables run in a different order: ACBUS1_SWITCH is
// row 0 of the switch table but the fortieth gauge in Linkage.
ORVIK_EXPORT ImportTableRecord ImportTable = import_table();

// The gauge table, one gauge per line in table order: the instruments, and between them the
// systems switches and annunciators from their families' tables.
ORVIK_EXPORT constinit auto Linkage = linkage(0x800, engine_init, engine_shutdown,
                                    &torque_gauge,
                                    &t5_temp_gauge,
                                    &gas_generator_rpm_gauge,
                                    &propeller_rpm_gauge,
                                    &oil_press_gauge,
                                    &oil_temp_gauge,
                                    &oat_indicator_gauge,
                                    &fuel_press_gauge,
                                    &hydr_press_gauge,
                                    &switch_gauges.gauge[PROP_SYNCH],
                                    &switch_gauges.gauge[TAXI_LIGHTS_SWITCH],
                                    &switch_gauges.gauge[STROBE_LIGHTS_SWITCH],
                                    &switch_gauges.gauge[NAV_LIGHTS_SWITCH],
                                    &switch_gauges.gauge[LANDING_LIGHTS_SWITCH],
                                    &switch_gauges.gauge[PANEL_LIGHTS_SWITCH],
                                    &switch_gauges.gauge[BEACON_LIGHTS_SWITCH],
                                    &switch_gauges.gauge[DUMMY_SWITCH1],
                                    &switch_gauges.gauge[DUMMY_SWITCH2],
                                    &switch_gauges.gauge[DUMMY_SWITCH3],
                                    &switch_gauges.gauge[DUMMY_SWITCH4],
                                    &switch_gauges.gauge[SEATBELTS_SWITCH],
                                    &switch_gauges.gauge[NOSMOKING_SWITCH],
                                    &annunciator_gauges.gauge[SEATBELTS_ANNUNCIATOR],
                                    &annunciator_gauges.gauge[NOSMOKING_ANNUNCIATOR],
                                    &switch_gauges.gauge[GENERATOR_LEFT],
                                    &switch_gauges.gauge[GENERATOR_RIGHT],
                                    &switch_gauges.gauge[BATTERY_SWITCH],
                                    &annunciator_gauges.gauge[ANNUNCIATOR_GEN_LEFT],
                                    &annunciator_gauges.gauge[ANNUNCIATOR_GEN_RIGHT],
                                    &annunciator_gauges.gauge[ANNUNCIATOR_BATTERY],
                                    &annunciator_gauges.gauge[OPENLEFT_ANNUNCIATOR],
                                    &annunciator_gauges.gauge[OPENRIGHT_ANNUNCIATOR],
                                    &switch_gauges.gauge[OPENLEFT_SWITCH],
                                    &switch_gauges.gauge[OPENRIGHT_SWITCH],
                                    &switch_gauges.gauge[STARTER_SWITCH],
                                    &annunciator_gauges.gauge[ANNUNCIATOR_STARTER],
                                    &amp_volt_gauge,
                                    &annunciator_gauges.gauge[ANNUNCIATOR_ACBUS1],
                                    &annunciator_gauges.gauge[ANNUNCIATOR_ACBUS2],
                                    &switch_gauges.gauge[ACBUS1_SWITCH],
                                    &switch_gauges.gauge[ACBUS2_SWITCH],
                                    &fuel_flow_gauge,
                                    &fuel_quantity_left_gauge,
                                    &fuel_quantity_right_gauge,
                                    &switch_gauges.gauge[SHUT_OFF_VALVE_LEFT],
                                    &switch_gauges.gauge[SHUT_OFF_VALVE_RIGHT],
                                    &annunciator_gauges.gauge[FIRE_VALVE_LIGHT_LEFT],
                                    &annunciator_gauges.gauge[FIRE_VALVE_LIGHT_RIGHT],
                                    &switch_gauges.gauge[MAIN_FUEL_PUMP_SWITCH_LEFT],
                                    &switch_gauges.gauge[MAIN_FUEL_PUMP_SWITCH_RIGHT],
                                    &annunciator_gauges.gauge[FUELPUMP_LIGHT_LEFT],
                                    &annunciator_gauges.gauge[FUELPUMP_LIGHT_RIGHT],
                                    &switch_gauges.gauge[CROSS_FEED_SWITCH],
                                    &annunciator_gauges.gauge[CROSSFEED_LAMP],
                                    &fuel_consumption_gauge,
                                    &brakes_press_gauge,
                                    &throttle_quadrant_gauge,
                                    &flaps_lever_gauge,
                                    &autofeather_gauge);
}
