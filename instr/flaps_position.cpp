// flaps_position.cpp — "Flaps_Position", the flap position indicator.
//
// Input: variable 330, the flap position, 0 (up) to 16383 (fully down).
// Output: a pointer over a dial lettered UP, 20 to 80 PERCENT EXTENDED and DOWN that follows
// the flaps with a first-order lag: one eighth of the way to the flap position at each update.
#include "frame/elements.h"
#include "instr/gauges.h"

extern StaticElement flaps_dial;
extern NeedleElement flaps_pointer;
extern StaticElement flaps_bezel;

double GAUGE_CALL flaps_pointer_cb(GaugeElement* element);

constexpr double FLAPS_LAG_NEW = 0.125;  // weight of the flap position at each update
constexpr double FLAPS_LAG_KEEP = 0.875;

double flaps_smoothed = 0.0;  // the pointer's value, 0 at load, never reset

CalibrationTable<3> flaps_table = calibration({
    // x,  y,   value
    {100, 24, 0.0},
    {175, 69, 4096.0},
    {87, 176, 16382.0},
});

FailureBinding flaps_pointer_failures[] = {{20, 0}, {0, 0}};

auto flaps_elements = children(flaps_dial);
auto flaps_dial_children = children(flaps_pointer);
auto flaps_pointer_children = children(flaps_bezel);

StaticElement flaps_dial = static_image(
    {.bitmap = 1230, .at = {0, 0}, .flags = 0x4003, .gauge = &flaps_position_gauge,
     .children = flaps_dial_children.items});
NeedleElement flaps_pointer = needle(
    {.bitmap = 1240, .at = {100, 100}, .pivot = {33, 8}, .flags = 0x4083,
     .gauge = &flaps_position_gauge, .children = flaps_pointer_children.items,
     .failures = flaps_pointer_failures},
    {.token = 330, .table = flaps_table, .callback = flaps_pointer_cb});
StaticElement flaps_bezel = static_image(
    {.bitmap = 1250, .at = {0, 0}, .flags = 0x3, .gauge = &flaps_position_gauge});

auto flaps_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab24),
    end_parent(),
    end_list(),
});

GaugeHeader flaps_position_gauge = gauge_header({
    .name = "Flaps_Position",
    .width_mm = 100,
    .elements = flaps_elements.items,
    .mouse = flaps_mouse.rows,
});

double GAUGE_CALL flaps_pointer_cb(GaugeElement* element) {
  const double flaps = reinterpret_cast<const NeedleElement*>(element)->var.value.real;
  flaps_smoothed = FLAPS_LAG_NEW * flaps + FLAPS_LAG_KEEP * flaps_smoothed;
  return flaps_smoothed;
}
