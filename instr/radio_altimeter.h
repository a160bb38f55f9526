// radio_altimeter.h — the radio altimeter's power switch, shared by the gauges that read it.
#pragma once

#include <cstdint>

// 1 (on) when the module loads; toggled only by clicks on "Radio_Alt_Switch", never reset by a
// notification. Read by the radio altimeter and the flight-director selector.
extern int32_t radio_altimeter_on;
