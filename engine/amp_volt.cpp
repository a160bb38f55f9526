// amp_volt.cpp — "Amp_Volt_Meter", volts on the left scale and amperes on the right.
//
// Inputs: variables 761 (volts) and 762 (amperes) of the engine-1 electrical channel, 763 and
// 764 for engine 2 through engine_select_cb. The volt needle stops at 0 and 30 V (its table
// is stored in falling order); the ampere needle points straight left at 0 A.
#include "engine/engine_select.h"
#include "engine/gauges.h"
#include "frame/elements.h"

extern StaticElement amp_volt_face;
extern NeedleElement amp_volt_volts_needle;
extern NeedleElement amp_volt_amps_needle;
extern StaticElement amp_volt_bezel;

CalibrationTable<4> amp_volt_volts_table = calibration({
    // x, y,   value (V)
    {94, 69, 31.0},
    {94, 69, 30.0},
    {94, 204, 0.0},
    {94, 204, -1.0},
});

CalibrationTable<3> amp_volt_amps_table = calibration({
    // x,  y,   value (A)
    {178, 204, -60.0},
    {150, 135, 0.0},
    {179, 69, 60.0},
});

FailureBinding amp_volt_failures[] = {{2, 0}, {0, 0}};

auto amp_volt_elements = children(amp_volt_face);
auto amp_volt_face_children = children(amp_volt_volts_needle);
auto amp_volt_volts_needle_children = children(amp_volt_amps_needle);
auto amp_volt_amps_needle_children = children(amp_volt_bezel);

StaticElement amp_volt_face = static_image(
    {.bitmap = 1070, .at = {0, 0}, .flags = 0x4003, .gauge = &amp_volt_gauge,
     .children = amp_volt_face_children.items});
NeedleElement amp_volt_volts_needle = needle(
    {.bitmap = 1080, .at = {25, 135}, .pivot = {0, 6}, .flags = 0x4083, .gauge = &amp_volt_gauge,
     .children = amp_volt_volts_needle_children.items, .failures = amp_volt_failures},
    {.token = 761, .table = amp_volt_volts_table});
NeedleElement amp_volt_amps_needle = needle(
    {.bitmap = 1080, .at = {245, 135}, .pivot = {0, 6}, .flags = 0x4083, .gauge = &amp_volt_gauge,
     .children = amp_volt_amps_needle_children.items, .failures = amp_volt_failures},
    {.token = 762, .table = amp_volt_amps_table});
StaticElement amp_volt_bezel = static_image(
    {.bitmap = 1090, .at = {0, 0}, .flags = 0x3, .gauge = &amp_volt_gauge});

// The volt half has no tooltip of its own; the ampere half has one.
auto amp_volt_mouse = mouse_list({
    parent_area({0, 0, 0, 0}),
    parent_area({0, 0, 135, 270}),
    end_parent(),
    parent_area({135, 0, 135, 270}, 0xab0b),
    end_parent(),
    end_parent(),
    end_list(),
});

GaugeHeader amp_volt_gauge = gauge_header({
    .name = "Amp_Volt_Meter",
    .width_mm = 100,
    .elements = amp_volt_elements.items,
    .mouse = amp_volt_mouse.rows,
    .callback = engine_select_cb,
});
