// vertical_speed.cpp — "Vertical_Speed", the rate-of-climb indicator.
//
// Inputs: variable 65, vertical speed in metres per second × 256.
// Output: one pointer over a dial in thousands of feet per minute, 0 at the left and up to 6
// above and below. The calibration has no row for 0: between −1 000 and +1 000 ft/min the
// pointer sweeps through the left of the dial between those two rows, and it stops at
// ±6 000 ft/min (the ±6 000 and ±7 000 rows share a dial point).
#include "frame/elements.h"
#include "instr/gauges.h"

extern StaticElement vertical_speed_dial;
extern NeedleElement vertical_speed_pointer;
extern StaticElement vertical_speed_bezel;

// n × 1 000 ft/min in the variable's unit: n·1000 / 60 / 3.28084 · 256.
CalibrationTable<14> vertical_speed_table = calibration({
    // x,   y,   value (m/s × 256)      ft/min
    {265, 167, -9103.35970869249},   // −7 000
    {265, 167, -7802.879750307849},  // −6 000
    {261, 184, -6502.399791923207},  // −5 000
    {251, 207, -5201.919833538565},  // −4 000
    {229, 233, -3901.4398751539243}, // −3 000
    {181, 260, -2600.9599167692827}, // −2 000
    {101, 247, -1300.4799583846413}, // −1 000
    {100, 57, 1300.4799583846413},   // +1 000
    {182, 45, 2600.9599167692827},   // +2 000
    {229, 71, 3901.4398751539243},   // +3 000
    {251, 97, 5201.919833538565},    // +4 000
    {260, 123, 6502.399791923207},   // +5 000
    {265, 137, 7802.879750307849},   // +6 000
    {265, 137, 9103.35970869249},    // +7 000
});

FailureBinding vertical_speed_pointer_failures[] = {{19, 1}, {0, 0}};

auto vertical_speed_elements = children(vertical_speed_dial);
auto vertical_speed_dial_children = children(vertical_speed_pointer);
auto vertical_speed_pointer_children = children(vertical_speed_bezel);

StaticElement vertical_speed_dial = static_image(
    {.bitmap = 370, .at = {0, 0}, .flags = 0x4003, .gauge = &vertical_speed_gauge,
     .children = vertical_speed_dial_children.items});
NeedleElement vertical_speed_pointer = needle(
    {.bitmap = 380, .at = {150, 150}, .pivot = {14, 13}, .flags = 0x4083,
     .gauge = &vertical_speed_gauge, .children = vertical_speed_pointer_children.items,
     .failures = vertical_speed_pointer_failures},
    {.token = 65, .table = vertical_speed_table});
StaticElement vertical_speed_bezel = static_image(
    {.bitmap = 390, .at = {0, 0}, .flags = 0x3, .gauge = &vertical_speed_gauge});

auto vertical_speed_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab76),
    end_parent(),
    end_list(),
});

GaugeHeader vertical_speed_gauge = gauge_header({
    .name = "Vertical_Speed",
    .width_mm = 100,
    .elements = vertical_speed_elements.items,
    .mouse = vertical_speed_mouse.rows,
});
