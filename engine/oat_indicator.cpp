// oat_indicator.cpp — "OAT_Indicator", the outside air temperature dial.
//
// Input: variable 341, outside air temperature, degrees Celsius. The scale runs clockwise from
// −60 at the lower right through 0 at the left and 60 at the top to 80; the needle stops at
// 80 °C. The needle has no failure binding and the gauge no gauge callback.
#include "engine/gauges.h"
#include "frame/elements.h"

extern StaticElement oat_face;
extern NeedleElement oat_needle;
extern StaticElement oat_bezel;

CalibrationTable<10> oat_table = calibration({
    // x,  y,   value (°C)
    {222, 249, -70.0},
    {96, 256, -30.0},
    {62, 230, -20.0},
    {39, 188, -10.0},
    {38, 150, 0.0},
    {41, 127, 10.0},
    {56, 84, 20.0},
    {155, 33, 60.0},
    {229, 65, 80.0},
    {229, 65, 100.0},
});

auto oat_elements = children(oat_face);
auto oat_face_children = children(oat_needle);
auto oat_needle_children = children(oat_bezel);

StaticElement oat_face = static_image(
    {.bitmap = 300, .at = {0, 0}, .flags = 0x4003, .gauge = &oat_indicator_gauge,
     .children = oat_face_children.items});
NeedleElement oat_needle = needle(
    {.bitmap = 310, .at = {150, 150}, .pivot = {8, 0}, .flags = 0x4083,
     .gauge = &oat_indicator_gauge, .children = oat_needle_children.items},
    {.token = 341, .table = oat_table});
StaticElement oat_bezel = static_image(
    {.bitmap = 320, .at = {0, 0}, .flags = 0x3, .gauge = &oat_indicator_gauge});

auto oat_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab39),
    end_parent(),
    end_list(),
});

GaugeHeader oat_indicator_gauge = gauge_header({
    .name = "OAT_Indicator",
    .width_mm = 100,
    .elements = oat_elements.items,
    .mouse = oat_mouse.rows,
});
