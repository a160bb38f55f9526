// radio_altimeter_power.cpp — the radio altimeter's power switch state, until the radio
// altimeter's own gauges (which toggle it) are part of the module.
#include "instr/radio_altimeter.h"

int32_t radio_altimeter_on = 1;
