// pressure_dials.cpp — "Oil_Press" and "Fuel_Press": both engines on one dial, an L and an R
// pointer over one scale.
//
// Inputs:
//   562, 572  oil pressure of engines 1 and 2, pounds per square foot (18720 = 130 psi)
//   625, 644  fuel pressure of engines 1 and 2 (110 stands at the 50 psi mark)
// The two dials show both engines at once and have no gauge callback: a parameter string
// changes nothing. The oil pressure scale is one segment of 325 degrees clockwise from the
// lower right round to the upper right. Both needles of a dial share its table.
#include "engine/gauges.h"
#include "frame/elements.h"

FailureBinding pressure_dial_failures[] = {{20, 1}, {0, 0}};

// ================================================================================================
// "Oil_Press"
// ================================================================================================

extern StaticElement oil_press_face;
extern NeedleElement oil_press_left_needle;
extern NeedleElement oil_press_right_needle;
extern StaticElement oil_press_bezel;

CalibrationTable<2> oil_press_table = calibration({
    // x,  y,   value (lb/ft²)
    {259, 190, 0.0},
    {266, 120, 18720.0},  // 130 psi
});

auto oil_press_elements = children(oil_press_face);
auto oil_press_face_children = children(oil_press_left_needle);
auto oil_press_left_needle_children = children(oil_press_right_needle);
auto oil_press_right_needle_children = children(oil_press_bezel);

StaticElement oil_press_face = static_image(
    {.bitmap = 150, .at = {0, 0}, .flags = 0x4003, .gauge = &oil_press_gauge,
     .children = oil_press_face_children.items});
NeedleElement oil_press_left_needle = needle(
    {.bitmap = 160, .at = {150, 150}, .pivot = {0, 16}, .flags = 0x4083,
     .gauge = &oil_press_gauge, .children = oil_press_left_needle_children.items,
     .failures = pressure_dial_failures},
    {.token = 562, .table = oil_press_table});
NeedleElement oil_press_right_needle = needle(
    {.bitmap = 170, .at = {150, 150}, .pivot = {0, 16}, .flags = 0x4083,
     .gauge = &oil_press_gauge, .children = oil_press_right_needle_children.items,
     .failures = pressure_dial_failures},
    {.token = 572, .table = oil_press_table});
StaticElement oil_press_bezel = static_image(
    {.bitmap = 180, .at = {0, 0}, .flags = 0x3, .gauge = &oil_press_gauge});

auto oil_press_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab4e),
    end_parent(),
    end_list(),
});

GaugeHeader oil_press_gauge = gauge_header({
    .name = "Oil_Press",
    .width_mm = 100,
    .elements = oil_press_elements.items,
    .mouse = oil_press_mouse.rows,
});

// ================================================================================================
// "Fuel_Press"
// ================================================================================================

extern StaticElement fuel_press_face;
extern NeedleElement fuel_press_left_needle;
extern NeedleElement fuel_press_right_needle;
extern StaticElement fuel_press_bezel;

CalibrationTable<5> fuel_press_table = calibration({
    // x,  y,   value
    {38, 120, -1.0},
    {38, 120, 0.0},
    {271, 140, 55.0},
    {42, 200, 110.0},  // 50 psi
    {42, 200, 120.0},
});

auto fuel_press_elements = children(fuel_press_face);
auto fuel_press_face_children = children(fuel_press_left_needle);
auto fuel_press_left_needle_children = children(fuel_press_right_needle);
auto fuel_press_right_needle_children = children(fuel_press_bezel);

StaticElement fuel_press_face = static_image(
    {.bitmap = 220, .at = {0, 0}, .flags = 0x4003, .gauge = &fuel_press_gauge,
     .children = fuel_press_face_children.items});
NeedleElement fuel_press_left_needle = needle(
    {.bitmap = 230, .at = {150, 150}, .pivot = {0, 16}, .flags = 0x4083,
     .gauge = &fuel_press_gauge, .children = fuel_press_left_needle_children.items,
     .failures = pressure_dial_failures},
    {.token = 625, .table = fuel_press_table});
NeedleElement fuel_press_right_needle = needle(
    {.bitmap = 240, .at = {150, 150}, .pivot = {0, 16}, .flags = 0x4083,
     .gauge = &fuel_press_gauge, .children = fuel_press_right_needle_children.items,
     .failures = pressure_dial_failures},
    {.token = 644, .table = fuel_press_table});
StaticElement fuel_press_bezel = static_image(
    {.bitmap = 250, .at = {0, 0}, .flags = 0x3, .gauge = &fuel_press_gauge});

auto fuel_press_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab2c),
    end_parent(),
    end_list(),
});

GaugeHeader fuel_press_gauge = gauge_header({
    .name = "Fuel_Press",
    .width_mm = 100,
    .elements = fuel_press_elements.items,
    .mouse = fuel_press_mouse.rows,
});
