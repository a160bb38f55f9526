// module.cpp — Orvik_Instr's exported records: the flight instruments and the autopilot.
#include "frame/module.h"
#include "instr/gauges.h"

namespace {

void instr_init() {}
void instr_shutdown() {}

}  // namespace

extern "C" {
ORVIK_EXPORT ImportTableRecord ImportTable = import_table();

ORVIK_EXPORT auto Linkage = linkage(0x800, instr_init, instr_shutdown,
                                    &vertical_speed_gauge,
                                    &airspeed_gauge,
                                    &radio_altimeter_gauge,
                                    &radio_alt_switch_gauge,
                                    &altimeter_gauge,
                                    &autopilot_lights_gauge,
                                    &autopilot_fd_selector_gauge,
                                    &manual_autopilot_gauge);
}
