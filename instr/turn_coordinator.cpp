// turn_coordinator.cpp — "Turn_Coordinator", the electric turn indicator.
//
// Inputs: variable 70, rate of turn in host units × 256; 69, the inclinometer ball's
// displacement; 753, the instrument supply in volts.
// Output: the turn pointer swinging either side of the top (its stops at ±4.5, 45° from the
// top), the inclinometer ball in its curved tube, and a small red-and-white flag in the window
// at the upper right while the supply is 20 V or less. The pointer and the ball keep working
// with the flag shown.
#include <cstdint>

#include "frame/elements.h"
#include "instr/gauges.h"
#include "instr/inclinometer.h"

extern StaticElement tc_face;
extern SliderElement tc_ball;
extern StaticElement tc_tube;
extern IconElement tc_power_flag;
extern NeedleElement tc_pointer;
extern StaticElement tc_bezel;

double GAUGE_CALL tc_rate_cb(GaugeElement* element);
double GAUGE_CALL tc_power_flag_cb(GaugeElement* element);

constexpr double TC_RATE_UNITS = 256.0;  // variable 70 per unit of the pointer's scale
constexpr double TC_FLAG_AT_OR_BELOW_VOLTS = 20.0;

// ±4.5 on the points 45° either side of the top; the pointer stops there.
CalibrationTable<4> tc_rate_table = calibration({
    // x,  y,  value
    {37, 37, -5.0},
    {37, 37, -4.5},
    {103, 37, 4.5},
    {103, 37, 5.0},
});

FailureBinding tc_pointer_failures[] = {{18, 1}, {0, 0}};

auto tc_elements = children(tc_face);
auto tc_face_children = children(tc_ball);
auto tc_ball_children = children(tc_tube);
auto tc_tube_children = children(tc_power_flag);
auto tc_power_flag_children = children(tc_pointer);
auto tc_pointer_children = children(tc_bezel);

StaticElement tc_face = static_image(
    {.bitmap = 1170, .at = {0, 0}, .flags = 0x4003, .gauge = &turn_coordinator_gauge,
     .children = tc_face_children.items});
SliderElement tc_ball = slider(
    {.bitmap = 1190, .at = {62, 80}, .flags = 0x4083, .gauge = &turn_coordinator_gauge,
     .children = tc_ball_children.items},
    {.x_token = 69, .x_scale = 0.3046875, .y_token = 69, .y_scale = -0.000244140625,
     .y_callback = ball_lift_cb});
StaticElement tc_tube = static_image(
    {.bitmap = 1200, .at = {0, 0}, .flags = 0x3, .gauge = &turn_coordinator_gauge,
     .children = tc_tube_children.items});
// Flag 1210, 17 × 20, filling the face's flag window.
IconElement tc_power_flag = icon(
    {.bitmap = 1210, .at = {95, 47}, .flags = 0x4003, .gauge = &turn_coordinator_gauge,
     .children = tc_power_flag_children.items},
    {.token = 753, .count = 1, .callback = tc_power_flag_cb});
NeedleElement tc_pointer = needle(
    {.bitmap = 1180, .at = {70, 70}, .pivot = {7, 7}, .flags = 0x4083,
     .gauge = &turn_coordinator_gauge, .children = tc_pointer_children.items,
     .failures = tc_pointer_failures},
    {.token = 70, .table = tc_rate_table, .callback = tc_rate_cb});
StaticElement tc_bezel = static_image(
    {.bitmap = 1220, .at = {0, 0}, .flags = 0x3, .gauge = &turn_coordinator_gauge});

auto tc_mouse = mouse_list({
    parent_area({0, 0, 0, 0}),
    parent_area({0, 0, 140, 80}, 0xab71),  // the turn pointer
    end_parent(),
    parent_area({0, 60, 140, 60}, 0xab61),  // the inclinometer
    end_parent(),
    end_parent(),
    end_list(),
});

GaugeHeader turn_coordinator_gauge = gauge_header({
    .name = "Turn_Coordinator",
    .width_mm = 100,
    .elements = tc_elements.items,
    .mouse = tc_mouse.rows,
});

double GAUGE_CALL tc_rate_cb(GaugeElement* element) {
  return reinterpret_cast<const NeedleElement*>(element)->var.value.real * (1.0 / TC_RATE_UNITS);
}

// Shown (1) at 20 V or less, hidden (−1) above.
double GAUGE_CALL tc_power_flag_cb(GaugeElement* element) {
  const double volts = reinterpret_cast<const IconElement*>(element)->var.value.real;
  return volts <= TC_FLAG_AT_OR_BELOW_VOLTS ? 1.0 : -1.0;
}
