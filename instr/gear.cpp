// gear.cpp — "Landing_Gear", the gear lever, and "Gear_Lamps", the gear position lamps.
//
// Inputs: variable 331, the gear lever's position; 332, 333 and 334, the nose, left main and
// right main gear positions; all 0 (up) to 16383 (down).
// "Landing_Gear": the lever picture, down from 16383 on; its upper half asks the simulator for
// gear up, its lower half for gear down.
// "Gear_Lamps": three green down-and-locked lamps, each lit above 16300, and the red transit
// lamp, lit while any leg is in transit (above 10 and below 16300): one leg still moving, or
// stuck between up and down, is what the crew must see, even when the others are locked.
#include <cstdint>

#include "frame/elements.h"
#include "frame/host_services.h"
#include "instr/gauges.h"

extern StaticElement gear_panel;
extern IconElement gear_lever;
extern StaticElement gear_lamp_panel;
extern IconElement gear_transit_lamp;
extern IconElement gear_right_lamp;
extern IconElement gear_nose_lamp;
extern IconElement gear_left_lamp;

double GAUGE_CALL gear_lever_cb(GaugeElement* element);
double GAUGE_CALL gear_down_lamp_cb(GaugeElement* element);
double GAUGE_CALL gear_transit_lamp_cb(GaugeElement* element);

constexpr uint32_t VAR_GEAR_NOSE = 332;
constexpr uint32_t VAR_GEAR_LEFT = 333;
constexpr uint32_t VAR_GEAR_RIGHT = 334;

constexpr double GEAR_LEVER_DOWN_FROM = 16383.0;
constexpr double GEAR_LOCKED_ABOVE = 16300.0;  // down and locked
constexpr double GEAR_UP_AT_OR_BELOW = 10.0;   // up; between the two: in transit

// ------------------------------------------------------------------------------------------------
// "Landing_Gear"
// ------------------------------------------------------------------------------------------------

auto gear_elements = children(gear_panel);
auto gear_panel_children = children(gear_lever);

StaticElement gear_panel = static_image(
    {.bitmap = 1280, .at = {0, 0}, .flags = 0x3, .gauge = &landing_gear_gauge,
     .children = gear_panel_children.items});
// Lever 1290 up, 1291 down.
IconElement gear_lever = icon(
    {.bitmap = 1290, .at = {12, 48}, .flags = 0x3, .gauge = &landing_gear_gauge},
    {.token = 331, .count = 2, .callback = gear_lever_cb});

auto gear_mouse = mouse_list({
    parent_area({0, 0, 0, 0}),
    parent_area({12, 48, 25, 65}, 0xab30),  // the lever
    child_event({0, 0, 25, 32}, CURSOR_UP, MOUSE_CLICK, 0x1021f),
    child_event({0, 32, 25, 32}, CURSOR_DOWN, MOUSE_CLICK, 0x10220),
    end_parent(),
    end_parent(),
    end_list(),
});

GaugeHeader landing_gear_gauge = gauge_header({
    .name = "Landing_Gear",
    .width_mm = 100,
    .elements = gear_elements.items,
    .mouse = gear_mouse.rows,
});

// ------------------------------------------------------------------------------------------------
// "Gear_Lamps"
// ------------------------------------------------------------------------------------------------

FailureBinding gear_lamp_failures[] = {{20, 3}, {0, 0}};

auto gear_lamp_elements = children(gear_lamp_panel);
auto gear_lamp_panel_children = children(gear_transit_lamp);
auto gear_transit_lamp_children = children(gear_right_lamp);
auto gear_right_lamp_children = children(gear_nose_lamp);
auto gear_nose_lamp_children = children(gear_left_lamp);

// The panel with the three lamps and the red lamp unlit.
StaticElement gear_lamp_panel = static_image(
    {.bitmap = 2000, .at = {0, 0}, .flags = 0x3, .gauge = &gear_lamps_gauge,
     .children = gear_lamp_panel_children.items});
IconElement gear_transit_lamp = icon(
    {.bitmap = 2010, .at = {72, 29}, .flags = 0x7, .gauge = &gear_lamps_gauge,
     .children = gear_transit_lamp_children.items, .failures = gear_lamp_failures},
    {.count = 1, .callback = gear_transit_lamp_cb});
IconElement gear_right_lamp = icon(
    {.bitmap = 2020, .at = {138, 60}, .flags = 0x7, .gauge = &gear_lamps_gauge,
     .children = gear_right_lamp_children.items, .failures = gear_lamp_failures},
    {.token = VAR_GEAR_RIGHT, .count = 1, .callback = gear_down_lamp_cb});
// The nose lamp's arrow is the smaller one.
IconElement gear_nose_lamp = icon(
    {.bitmap = 2030, .at = {84, 60}, .flags = 0x7, .gauge = &gear_lamps_gauge,
     .children = gear_nose_lamp_children.items, .failures = gear_lamp_failures},
    {.token = VAR_GEAR_NOSE, .count = 1, .callback = gear_down_lamp_cb});
IconElement gear_left_lamp = icon(
    {.bitmap = 2020, .at = {31, 60}, .flags = 0x7, .gauge = &gear_lamps_gauge,
     .failures = gear_lamp_failures},
    {.token = VAR_GEAR_LEFT, .count = 1, .callback = gear_down_lamp_cb});

auto gear_lamp_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab31),
    end_parent(),
    end_list(),
});

GaugeHeader gear_lamps_gauge = gauge_header({
    .name = "Gear_Lamps",
    .width_mm = 80,
    .elements = gear_lamp_elements.items,
    .mouse = gear_lamp_mouse.rows,
});

// ------------------------------------------------------------------------------------------------
// Callbacks
// ------------------------------------------------------------------------------------------------

// Down (1) from 16383 on, else up (0).
double GAUGE_CALL gear_lever_cb(GaugeElement* element) {
  const double lever = reinterpret_cast<const IconElement*>(element)->var.value.real;
  return lever >= GEAR_LEVER_DOWN_FROM ? 1.0 : 0.0;
}

// Lit (0) above 16300, else dark (−1). It also reads its leg's position into a record of its
// own, as the lamp always has; the test uses the element's own value.
double GAUGE_CALL gear_down_lamp_cb(GaugeElement* element) {
  static SimVar position = sim_var(0);
  const auto* lamp = reinterpret_cast<const IconElement*>(element);
  position = sim_var(lamp->var.token);
  host_read_var(&position);
  return lamp->var.value.real > GEAR_LOCKED_ABOVE ? 0.0 : -1.0;
}

// Lit (0) while any leg is in transit, else dark (−1).
double GAUGE_CALL gear_transit_lamp_cb(GaugeElement*) {
  static SimVar left = sim_var(VAR_GEAR_LEFT);
  static SimVar nose = sim_var(VAR_GEAR_NOSE);
  static SimVar right = sim_var(VAR_GEAR_RIGHT);
  host_read_var(&left);
  host_read_var(&nose);
  host_read_var(&right);
  const auto in_transit = [](const SimVar& leg) {
    return leg.value.real > GEAR_UP_AT_OR_BELOW && leg.value.real < GEAR_LOCKED_ABOVE;
  };
  return in_transit(left) || in_transit(nose) || in_transit(right) ? 0.0 : -1.0;
}
