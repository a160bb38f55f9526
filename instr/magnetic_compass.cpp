// magnetic_compass.cpp — "Magnetic_Compass", the standby compass seen edge-on.
//
// Input: variable 83, the magnetic heading in degrees.
// Output: a horizontal strip of headings (531 × 59, lettered 3, N, 33 … E, 6, 3, N, 33 from left
// to right) sliding behind the housing's window with the heading: the strip's x range runs
// from 360 at its start down to 0 at its end. No callback; the host maps the variable itself.
#include "frame/elements.h"
#include "instr/gauges.h"

extern StaticElement compass_housing;
extern MovingElement compass_strip;

FailureBinding compass_strip_failures[] = {{12, 0}, {0, 0}};

auto compass_elements = children(compass_housing);
auto compass_housing_children = children(compass_strip);

// Housing 1320, 111 × 59, with the lubber line in the middle of the window.
StaticElement compass_housing = static_image(
    {.bitmap = 1320, .at = {0, 0}, .flags = 0x3, .gauge = &magnetic_compass_gauge,
     .children = compass_housing_children.items});
// Strip 1330 behind mask 1331, the 111 × 59 window.
MovingElement compass_strip = moving(
    {.bitmap = 1330, .at = {0, 0}, .flags = 0x4083, .gauge = &magnetic_compass_gauge,
     .failures = compass_strip_failures},
    {.x_token = 83, .x = {360, 0}, .y = {360, 360}});

auto compass_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab77),
    end_parent(),
    end_list(),
});

GaugeHeader magnetic_compass_gauge = gauge_header({
    .name = "Magnetic_Compass",
    .width_mm = 100,
    .elements = compass_elements.items,
    .mouse = compass_mouse.rows,
});
