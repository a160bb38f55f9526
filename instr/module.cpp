// module.cpp — Orvik_Instr's exported records: the flight instruments and the autopilot.
#include "frame/module.h"
#include "instr/gauges.h"

namespace {

// Empty because the module has no shared setup: gauges such as the parking brake create their
// sound objects when their own callback receives NOTIFY_INSTALL.
void instr_init() {}
// Nothing is left to free here, since those gauges count their installed copies and the last one
// releases the sounds on NOTIFY_KILL.
void instr_shutdown() {}

}  // namespace

extern "C" {
// C linkage keeps this record's name and the next one's undecorated, so they can be looked up by
// exactly these names.
ORVIK_EXPORT ImportTableRecord ImportTable = import_table();

// The list holds addresses of global headers, not copies, so a gauge defined in its own file joins
// this record only when its header is added here.
ORVIK_EXPORT auto Linkage = linkage(0x800, instr_init, instr_shutdown,
                                    &vertical_speed_gauge,
                                    &omi_gauge,
                                    &hsi_gauge,
                                    &flaps_position_gauge,
                                    &landing_gear_gauge,
                                    &parking_brake_gauge,
                                    &airspeed_gauge,
                                    &rmi_gauge,
                                    &dme1_gauge,
                                    &dme2_gauge,
                                    &radio_altimeter_gauge,
                                    &radio_alt_switch_gauge,
                                    &turn_coordinator_gauge,
                                    &nav_gps_switch_gauge,
                                    &magnetic_compass_gauge,
                                    &clock_gauge,
                                    &altimeter_gauge,
                                    &gear_lamps_gauge,
                                    &annunciator_gauge,
                                    &autopilot_lights_gauge,
                                    &autopilot_fd_selector_gauge,
                                    &attitude_gauge,
                                    &go_around_light_gauge,
                                    &timer_gauge,
                                    &manual_autopilot_gauge);
}
