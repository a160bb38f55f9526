// fuel.cpp — the fuel gauges: "Fuel_Quantity_Left", "Fuel_Quantity_Right" and
// "Fuel_Consumption".
//
// Inputs:
//   304, 303  contents of the left and right tank; 249.9408094719387 stands at 1 500 lb
//   604       running simulator time, seconds
//   638, 657  fuel flow of engines 1 and 2, pounds per hour
//   753       instrument supply, volts: the counter counts only above 20 V
// The tank dials show their variable straight through a calibration. The consumption counter
// keeps its own total, `fuel_used`, in pounds: at every update, while the instruments have
// supply, it adds both engines' fuel flow over the simulator time since the last update. Time
// that passes without supply is dropped, not counted later. The total lives as long as the
// module: installing the counter again (another panel window) neither resets nor doubles it,
// and every copy shows the same drums. The lever at the counter's left sets it back to 0.
//
// The counter is seven drums, tenths of a pound to hundred thousands, on one strip of digits
// 0, 9, 8 … 1, 0 from top to bottom. Each drum reads its constants from its own record: the
// x range holds its place value P and roll band R, the y range its turn M = 10 P down to 0.
#include <cmath>

#include "engine/gauges.h"
#include "frame/elements.h"
#include "frame/host_services.h"

double GAUGE_CALL fuel_drum_cb(GaugeElement* element);
void GAUGE_CALL fuel_consumption_cb(GaugeHeader* gauge, uint32_t code, uintptr_t extra);
int32_t GAUGE_CALL fuel_reset_mouse(MousePoint* point, uint32_t flags);

// ================================================================================================
// "Fuel_Quantity_Left" and "Fuel_Quantity_Right"
// ================================================================================================

extern StaticElement fuel_quantity_left_face;
extern NeedleElement fuel_quantity_left_needle;
extern StaticElement fuel_quantity_left_bezel;
extern StaticElement fuel_quantity_right_face;
extern NeedleElement fuel_quantity_right_needle;
extern StaticElement fuel_quantity_right_bezel;

// Both tank needles: the same scale, 0 at the lower left clockwise to 1 500 lb at the lower
// right, where the needle stops.
CalibrationTable<4> fuel_quantity_table = calibration({
    // x,  y,   value
    {53, 161, -1.0},
    {40, 151, 0.0},
    {159, 157, 249.9408094719387},  // 1 500 lb
    {159, 157, 257.5147733953308},
});

FailureBinding fuel_quantity_failures[] = {{20, 2}, {0, 0}};

auto fuel_quantity_left_elements = children(fuel_quantity_left_face);
auto fuel_quantity_left_face_children = children(fuel_quantity_left_needle);
auto fuel_quantity_left_needle_children = children(fuel_quantity_left_bezel);

StaticElement fuel_quantity_left_face = static_image(
    {.bitmap = 260, .at = {0, 0}, .flags = 0x4003, .gauge = &fuel_quantity_left_gauge,
     .children = fuel_quantity_left_face_children.items});
NeedleElement fuel_quantity_left_needle = needle(
    {.bitmap = 270, .at = {100, 100}, .pivot = {5, 6}, .flags = 0x4083,
     .gauge = &fuel_quantity_left_gauge, .children = fuel_quantity_left_needle_children.items,
     .failures = fuel_quantity_failures},
    {.token = 304, .table = fuel_quantity_table});
StaticElement fuel_quantity_left_bezel = static_image(
    {.bitmap = 280, .at = {0, 0}, .flags = 0x3, .gauge = &fuel_quantity_left_gauge});

auto fuel_quantity_left_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab26),
    end_parent(),
    end_list(),
});

GaugeHeader fuel_quantity_left_gauge = gauge_header({
    .name = "Fuel_Quantity_Left",
    .width_mm = 100,
    .elements = fuel_quantity_left_elements.items,
    .mouse = fuel_quantity_left_mouse.rows,
});

auto fuel_quantity_right_elements = children(fuel_quantity_right_face);
auto fuel_quantity_right_face_children = children(fuel_quantity_right_needle);
auto fuel_quantity_right_needle_children = children(fuel_quantity_right_bezel);

StaticElement fuel_quantity_right_face = static_image(
    {.bitmap = 260, .at = {0, 0}, .flags = 0x4003, .gauge = &fuel_quantity_right_gauge,
     .children = fuel_quantity_right_face_children.items});
NeedleElement fuel_quantity_right_needle = needle(
    {.bitmap = 270, .at = {100, 100}, .pivot = {5, 6}, .flags = 0x4083,
     .gauge = &fuel_quantity_right_gauge, .children = fuel_quantity_right_needle_children.items,
     .failures = fuel_quantity_failures},
    {.token = 303, .table = fuel_quantity_table});
StaticElement fuel_quantity_right_bezel = static_image(
    {.bitmap = 280, .at = {0, 0}, .flags = 0x3, .gauge = &fuel_quantity_right_gauge});

auto fuel_quantity_right_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab26),
    end_parent(),
    end_list(),
});

GaugeHeader fuel_quantity_right_gauge = gauge_header({
    .name = "Fuel_Quantity_Right",
    .width_mm = 100,
    .elements = fuel_quantity_right_elements.items,
    .mouse = fuel_quantity_right_mouse.rows,
});

// ================================================================================================
// "Fuel_Consumption"
// ================================================================================================

// Pounds consumed since the module was loaded or the counter last reset.
double fuel_used = 0.0;
// Variable 604 at the counter's last update or installation, seconds.
double fuel_last_time = 0.0;

// The counter's own variable records, refreshed in this order at every update.
SimVar fuel_time_var = sim_var(604);
SimVar fuel_flow_1_var = sim_var(638);
SimVar fuel_flow_2_var = sim_var(657);
SimVar fuel_supply_var = sim_var(753);

// The counter counts only while the supply is above this.
constexpr double FUEL_COUNTER_MIN_SUPPLY_VOLTS = 20.0;
constexpr double SECONDS_PER_HOUR = 3600.0;

extern StaticElement fuel_consumption_panel;
extern MovingElement fuel_tenths_drum;
extern MovingElement fuel_units_drum;
extern MovingElement fuel_tens_drum;
extern MovingElement fuel_hundreds_drum;
extern MovingElement fuel_thousands_drum;
extern MovingElement fuel_ten_thousands_drum;
extern MovingElement fuel_hundred_thousands_drum;

auto fuel_consumption_elements = children(fuel_consumption_panel);
auto fuel_consumption_panel_children = children(fuel_tenths_drum);
auto fuel_tenths_drum_children = children(fuel_units_drum);
auto fuel_units_drum_children = children(fuel_tens_drum);
auto fuel_tens_drum_children = children(fuel_hundreds_drum);
auto fuel_hundreds_drum_children = children(fuel_thousands_drum);
auto fuel_thousands_drum_children = children(fuel_ten_thousands_drum);
auto fuel_ten_thousands_drum_children = children(fuel_hundred_thousands_drum);

StaticElement fuel_consumption_panel = static_image(
    {.bitmap = 1160, .at = {0, 0}, .flags = 0x3, .gauge = &fuel_consumption_gauge,
     .children = fuel_consumption_panel_children.items});

// Drums: x range = place value P / roll band R, y range = turn M / 0; strip 1170, mask 1171.
MovingElement fuel_tenths_drum = moving(
    {.bitmap = 1170, .at = {122, 39}, .flags = 0x4083, .gauge = &fuel_consumption_gauge,
     .children = fuel_tenths_drum_children.items},
    {.x = {0.1, 0.1}, .y = {1, 0}, .callback = fuel_drum_cb});
MovingElement fuel_units_drum = moving(
    {.bitmap = 1170, .at = {104, 39}, .flags = 0x4083, .gauge = &fuel_consumption_gauge,
     .children = fuel_units_drum_children.items},
    {.x = {1, 0.1}, .y = {10, 0}, .callback = fuel_drum_cb});
MovingElement fuel_tens_drum = moving(
    {.bitmap = 1170, .at = {90, 39}, .flags = 0x4083, .gauge = &fuel_consumption_gauge,
     .children = fuel_tens_drum_children.items},
    {.x = {10, 0.1}, .y = {100, 0}, .callback = fuel_drum_cb});
MovingElement fuel_hundreds_drum = moving(
    {.bitmap = 1170, .at = {76, 39}, .flags = 0x4083, .gauge = &fuel_consumption_gauge,
     .children = fuel_hundreds_drum_children.items},
    {.x = {100, 0.1}, .y = {1000, 0}, .callback = fuel_drum_cb});
MovingElement fuel_thousands_drum = moving(
    {.bitmap = 1170, .at = {62, 39}, .flags = 0x4083, .gauge = &fuel_consumption_gauge,
     .children = fuel_thousands_drum_children.items},
    {.x = {1000, 0.1}, .y = {10000, 0}, .callback = fuel_drum_cb});
MovingElement fuel_ten_thousands_drum = moving(
    {.bitmap = 1170, .at = {48, 39}, .flags = 0x4083, .gauge = &fuel_consumption_gauge,
     .children = fuel_ten_thousands_drum_children.items},
    {.x = {10000, 0.1}, .y = {100000, 0}, .callback = fuel_drum_cb});
MovingElement fuel_hundred_thousands_drum = moving(
    {.bitmap = 1170, .at = {34, 39}, .flags = 0x4083, .gauge = &fuel_consumption_gauge},
    {.x = {100000, 0.1}, .y = {1000000, 0}, .callback = fuel_drum_cb});

// The click area covers the reset lever.
auto fuel_consumption_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xaa3f),
    child_area({0, 0, 34, 108}, CURSOR_PUSH, MOUSE_CLICK, fuel_reset_mouse),
    end_parent(),
    end_list(),
});

GaugeHeader fuel_consumption_gauge = gauge_header({
    .name = "Fuel_Consumption",
    .width_mm = 70,
    .elements = fuel_consumption_elements.items,
    .mouse = fuel_consumption_mouse.rows,
    .callback = fuel_consumption_cb,
});

// ------------------------------------------------------------------------------------------------
// Callbacks
// ------------------------------------------------------------------------------------------------

// Installation starts the time base; each update adds the fuel burnt since the last one while
// the instruments have supply, and moves the time base on in any case. A step back in
// simulator time is taken as it comes (the total goes down).
void GAUGE_CALL fuel_consumption_cb(GaugeHeader*, uint32_t code, uintptr_t) {
  if (code == NOTIFY_INSTALL) {
    host_read_var(&fuel_time_var);
    fuel_last_time = fuel_time_var.value.real;
  } else if (code == NOTIFY_UPDATE) {
    host_read_var(&fuel_time_var);
    host_read_var(&fuel_flow_1_var);
    host_read_var(&fuel_flow_2_var);
    host_read_var(&fuel_supply_var);
    const double now = fuel_time_var.value.real;
    if (fuel_supply_var.value.real > FUEL_COUNTER_MIN_SUPPLY_VOLTS) {
      const double flow_lb_per_h = fuel_flow_1_var.value.real + fuel_flow_2_var.value.real;
      fuel_used += flow_lb_per_h * (now - fuel_last_time) / SECONDS_PER_HOUR;
    }
    fuel_last_time = now;
  }
}

// One drum of the counter, as a mechanical odometer turns it: the drum rests on its digit
// until the places below it enter their last roll band R of the step P, then turns through one
// whole step while they finish it. The result is the position within one turn M, 0 <= it < M;
// 0 shows the digit 0. On the tenths drum P equals R, so it turns continuously.
double GAUGE_CALL fuel_drum_cb(GaugeElement* element) {
  const auto* drum = reinterpret_cast<const MovingElement*>(element);
  const double place = drum->x_start;        // P
  const double roll_band = drum->x_end;      // R
  const double turn = std::fmax(drum->y_start, drum->y_end);  // M

  const double steps = std::floor(fuel_used / place);
  const double within_step = fuel_used - steps * place;
  const double into_band = (within_step - place + roll_band) * (place / roll_band);
  const double roll = into_band > 0.0 ? into_band : 0.0;
  const double advanced = steps * place + roll;
  return advanced - std::floor(advanced / turn) * turn;
}

// The reset lever: the counter starts again from 0.
int32_t GAUGE_CALL fuel_reset_mouse(MousePoint*, uint32_t) {
  fuel_used = 0.0;
  return 0;
}
