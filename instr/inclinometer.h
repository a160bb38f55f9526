// inclinometer.h — the inclinometer ball shared by the attitude indicator and the turn
// coordinator.
#pragma once

#include "frame/gauge.h"

// The ball slider's vertical value: the square of its displacement (variable 69). With the
// slider's vertical scale −1/4096 the ball rises v²/4096 pixels while it moves sideways in
// proportion to v, so it runs along the curved glass tube.
double GAUGE_CALL ball_lift_cb(GaugeElement* element);
