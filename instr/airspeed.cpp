// airspeed.cpp — "Airspeed", the airspeed indicator with its maximum-speed pointer.
//
// Inputs: variable 61, indicated airspeed in knots; variable 63, maximum allowed airspeed in
// knots × 128.
// Output: a white airspeed pointer and a red-and-white striped maximum-speed pointer over a
// dial in knots with figures from 60 to 300. Both pointers turn about one point through one
// calibration, table A; its 320 and 400 kt rows share a dial point, so both pointers stop at
// 320 kt. Failure 6 (action 1) is bound to the airspeed pointer only.
#include "frame/elements.h"
#include "instr/gauges.h"

extern StaticElement airspeed_dial;
extern NeedleElement airspeed_limit_pointer;
extern NeedleElement airspeed_pointer;
extern StaticElement airspeed_bezel;

double GAUGE_CALL airspeed_limit_cb(GaugeElement* element);

CalibrationTable<9> airspeed_table_a = calibration({
    // x,  y,  value (kt)
    {128, 43, 0.0},
    {148, 50, 60.0},
    {250, 132, 100.0},
    {240, 165, 120.0},
    {206, 237, 140.0},
    {78, 221, 200.0},
    {46, 143, 250.0},
    {91, 65, 320.0},
    {91, 65, 400.0},
});

FailureBinding airspeed_pointer_failures[] = {{6, 1}, {0, 0}};

auto airspeed_elements = children(airspeed_dial);
auto airspeed_dial_children = children(airspeed_limit_pointer);
auto airspeed_limit_pointer_children = children(airspeed_pointer);
auto airspeed_pointer_children = children(airspeed_bezel);

StaticElement airspeed_dial = static_image(
    {.bitmap = 1010, .at = {0, 0}, .flags = 0x4003, .gauge = &airspeed_gauge,
     .children = airspeed_dial_children.items});
NeedleElement airspeed_limit_pointer = needle(
    {.bitmap = 1040, .at = {148, 150}, .pivot = {18, 9}, .flags = 0x4083,
     .gauge = &airspeed_gauge, .children = airspeed_limit_pointer_children.items},
    {.token = 63, .table = airspeed_table_a, .callback = airspeed_limit_cb});
NeedleElement airspeed_pointer = needle(
    {.bitmap = 1020, .at = {148, 150}, .pivot = {40, 13}, .flags = 0x4083,
     .gauge = &airspeed_gauge, .children = airspeed_pointer_children.items,
     .failures = airspeed_pointer_failures},
    {.token = 61, .table = airspeed_table_a});
StaticElement airspeed_bezel = static_image(
    {.bitmap = 1030, .at = {0, 0}, .flags = 0x3, .gauge = &airspeed_gauge});

auto airspeed_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab02),
    end_parent(),
    end_list(),
});

GaugeHeader airspeed_gauge = gauge_header({
    .name = "Airspeed",
    .width_mm = 100,
    .elements = airspeed_elements.items,
    .mouse = airspeed_mouse.rows,
});

// ------------------------------------------------------------------------------------------------
// Callbacks
// ------------------------------------------------------------------------------------------------

// The maximum allowed airspeed comes in knots × 128; the pointer's table is in knots.
double GAUGE_CALL airspeed_limit_cb(GaugeElement* element) {
  const auto* pointer = reinterpret_cast<const NeedleElement*>(element);
  return pointer->var.value.real * 0.0078125;
}
