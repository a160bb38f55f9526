// engine_select.h — re-targeting an engine instrument to engine 1 to 4 by its parameter string.
//
// The engine gauges are described once, for engine 1. Installed with the parameter "2" (or "3",
// "4") the gauge callback rewrites, in the instance's own copy of its records, every variable
// token of its elements and every event id of its child mouse areas into the selected engine's
// own, by the engine variable and event blocks (engine/engine_select.cpp).
#pragma once

#include <cstdint>

#include "frame/gauge.h"

// Gauge callback of the re-targeted gauges: acts on NOTIFY_INSTALL only.
void GAUGE_CALL engine_select_cb(GaugeHeader* gauge, uint32_t code, uintptr_t extra);

// The token / event id of the engine the gauge's parameter string selects; unchanged for no
// gauge, no parameter string, engine 1, or a token / event outside every block.
uint32_t engine_token(uint32_t token, const GaugeHeader* gauge);
uint32_t engine_event(uint32_t event_id, const GaugeHeader* gauge);
