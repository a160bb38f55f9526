// flaps_lever.cpp — "Flaps_Lever", the flap selector.
//
// Input: variable 328, flap lever position, 0 (up) to 16384 (fully down); the knob goes 101
// pixels down over the whole range. The upper half of the lever sends the flaps-up step
// 0x100df, the lower half the flaps-down step 0x100de, straight from the mouse areas.
#include "engine/gauges.h"
#include "frame/elements.h"

extern StaticElement flaps_lever_gate;
extern SliderElement flaps_lever_knob;

// 101 pixels over the lever variable's 16384.
constexpr double FLAPS_KNOB_PX_PER_UNIT = 0.00616455078125;
static_assert(FLAPS_KNOB_PX_PER_UNIT * 16384 == 101.0);

auto flaps_lever_elements = children(flaps_lever_gate);
auto flaps_lever_gate_children = children(flaps_lever_knob);

StaticElement flaps_lever_gate = static_image(
    {.bitmap = 1370, .at = {0, 0}, .flags = 0x3, .gauge = &flaps_lever_gauge,
     .children = flaps_lever_gate_children.items});
SliderElement flaps_lever_knob = slider(
    {.bitmap = 1380, .at = {18, 0}, .flags = 0x3, .gauge = &flaps_lever_gauge},
    {.y_token = 328, .y_scale = FLAPS_KNOB_PX_PER_UNIT});

auto flaps_lever_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab7d),
    child_event({18, 0, 50, 67}, CURSOR_DOWN, MOUSE_CLICK, 0x100df),   // flaps up a step
    child_event({18, 67, 50, 67}, CURSOR_UP, MOUSE_CLICK, 0x100de),    // flaps down a step
    end_parent(),
    end_list(),
});

GaugeHeader flaps_lever_gauge = gauge_header({
    .name = "Flaps_Lever",
    .width_mm = 50,
    .elements = flaps_lever_elements.items,
    .mouse = flaps_lever_mouse.rows,
});
