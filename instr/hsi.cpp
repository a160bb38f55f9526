// hsi.cpp — "HSI", the horizontal situation indicator.
//
// Inputs: variable 84, heading in degrees; 855, the heading marker's setting; 854, the course
// shown by the course arrow; 45, the course set on the knob; 849, course deviation; 850,
// glideslope deviation; 851, lateral guidance valid; 852, glideslope valid (1); 853, TO/FROM
// (+1.0 or −1.0, anything else neither); 848, navigation source (0 radio, 1 GPS); 279, 282,
// 285 and 288, integers: supply lost, heading reference failed, navigation radio unusable,
// heading system unusable; 755, supply voltage.
// Output, from the frame up:
//   - the compass card, turned against the heading, and the heading marker on it;
//   - the NAV flag; the TO/FROM indicator along the course arrow (reversed for FROM, across it
//     for neither); the course arrow with the deviation bar turning with it and sliding 36
//     pixels per unit of deviation;
//   - the HDG flag; the glideslope pointer at the right edge, 40 pixels per unit, parked 56
//     pixels up while the glideslope is not valid; the VERT flag;
//   - the bezel with the course knob (lower left) and the heading knob (lower right), whose
//     halves step the course and the heading marker down (left) and up (right).
// With the GPS selected the NAV and VERT flags ignore the radio and the supply, and the
// glideslope pointer stays parked. The flags show below 20 V.
//
// The element callbacks hand values to one another through the module state below: the card
// gives the heading to the marker and the course arrow, the course arrow its offset to the
// TO/FROM indicator and the bar, the bar's vertical axis the source selection to the flags, and
// the VERT flag the glideslope's validity to the pointer. A callback that runs before the one
// that feeds it in an update sees the value of the update before. The gauge callback refreshes
// the four variables the flags share, once per update.
#include <cstdint>

#include "frame/elements.h"
#include "frame/host_services.h"
#include "instr/gauges.h"
#include "instr/readout.h"

extern StaticElement hsi_frame;
extern NeedleElement hsi_card;
extern NeedleElement hsi_marker;
extern IconElement hsi_nav_flag;
extern NeedleElement hsi_to_from;
extern NeedleElement hsi_course_arrow;
extern SpriteElement hsi_deviation_bar;
extern IconElement hsi_hdg_flag;
extern SliderElement hsi_glideslope_pointer;
extern IconElement hsi_vert_flag;
extern StaticElement hsi_bezel;
extern NeedleElement hsi_course_knob;
extern NeedleElement hsi_heading_knob;

double GAUGE_CALL hsi_card_cb(GaugeElement* element);
double GAUGE_CALL hsi_marker_cb(GaugeElement* element);
double GAUGE_CALL hsi_course_cb(GaugeElement* element);
double GAUGE_CALL hsi_deviation_angle_cb(GaugeElement* element);
double GAUGE_CALL hsi_deviation_cb(GaugeElement* element);
double GAUGE_CALL hsi_source_cb(GaugeElement* element);
double GAUGE_CALL hsi_to_from_cb(GaugeElement* element);
double GAUGE_CALL hsi_glideslope_cb(GaugeElement* element);
double GAUGE_CALL hsi_nav_flag_cb(GaugeElement* element);
double GAUGE_CALL hsi_vert_flag_cb(GaugeElement* element);
double GAUGE_CALL hsi_hdg_flag_cb(GaugeElement* element);
void GAUGE_CALL hsi_gauge_cb(GaugeHeader* gauge, uint32_t code, uintptr_t extra);

constexpr double HSI_MIN_SUPPLY_VOLTS = 20.0;
constexpr double HSI_GLIDESLOPE_PARKED = -1.4;  // × 40 pixels: 56 pixels above the centre

// ------------------------------------------------------------------------------------------------
// Module state: written and read only by the HSI's callbacks, 0 at load, never reset.
// ------------------------------------------------------------------------------------------------

double hsi_heading = 0.0;        // degrees, from the card
double hsi_course_offset = 0.0;  // degrees, course − heading, from the course arrow
int32_t hsi_gps_selected = 0;    // from the deviation bar's vertical axis (variable 848)
int32_t hsi_glideslope_valid = 0;  // from the VERT flag

SimVar hsi_supply_lost = sim_var(279);
SimVar hsi_radio_failed = sim_var(285);
SimVar hsi_heading_failed = sim_var(288);
SimVar hsi_supply_volts = sim_var(755);

// ------------------------------------------------------------------------------------------------
// Data
// ------------------------------------------------------------------------------------------------

// The knob pictures turn half a turn per 30°.
CalibrationTable<2> hsi_course_knob_table = calibration({
    // x, y,   value (deg)
    {43, 246, 0.0},
    {43, 286, 30.0},
});
CalibrationTable<2> hsi_heading_knob_table = calibration({
    // x,  y,   value (deg)
    {259, 246, 0.0},
    {259, 286, 30.0},
});

FailureBinding hsi_first_value_failures[] = {{20, 1}, {0, 0}};
FailureBinding hsi_hide_failures[] = {{20, 2}, {0, 0}};
FailureBinding hsi_first_picture_failures[] = {{20, 3}, {0, 0}};

auto hsi_elements = children(hsi_frame);
auto hsi_frame_children = children(hsi_card);
auto hsi_card_children = children(hsi_marker);
auto hsi_marker_children = children(hsi_nav_flag);
auto hsi_nav_flag_children = children(hsi_to_from);
auto hsi_to_from_children = children(hsi_course_arrow);
auto hsi_course_arrow_children = children(hsi_deviation_bar);
auto hsi_deviation_bar_children = children(hsi_hdg_flag);
auto hsi_hdg_flag_children = children(hsi_glideslope_pointer);
auto hsi_glideslope_pointer_children = children(hsi_vert_flag);
auto hsi_vert_flag_children = children(hsi_bezel);
auto hsi_bezel_children = children(hsi_course_knob);
auto hsi_course_knob_children = children(hsi_heading_knob);

StaticElement hsi_frame = static_image(
    {.bitmap = 240, .at = {0, 0}, .flags = 0x4003, .gauge = &hsi_gauge,
     .children = hsi_frame_children.items});
NeedleElement hsi_card = needle(
    {.bitmap = 250, .at = {151, 145}, .pivot = {103, 103}, .flags = 0x4083, .gauge = &hsi_gauge,
     .children = hsi_card_children.items, .failures = hsi_first_value_failures},
    {.token = 84, .callback = hsi_card_cb});
NeedleElement hsi_marker = needle(
    {.bitmap = 270, .at = {151, 145}, .pivot = {10, 103}, .flags = 0x4083, .gauge = &hsi_gauge,
     .children = hsi_marker_children.items},
    {.token = 855, .callback = hsi_marker_cb});
IconElement hsi_nav_flag = icon(
    {.bitmap = 320, .at = {0, 0}, .flags = 0x4003, .gauge = &hsi_gauge,
     .children = hsi_nav_flag_children.items},
    {.token = 851, .count = 1, .callback = hsi_nav_flag_cb});
NeedleElement hsi_to_from = needle(
    {.bitmap = 260, .at = {151, 145}, .pivot = {11, 32}, .flags = 0x4083, .gauge = &hsi_gauge,
     .children = hsi_to_from_children.items, .failures = hsi_first_picture_failures},
    {.token = 853, .callback = hsi_to_from_cb});
NeedleElement hsi_course_arrow = needle(
    {.bitmap = 280, .at = {151, 145}, .pivot = {103, 103}, .flags = 0x4083, .gauge = &hsi_gauge,
     .children = hsi_course_arrow_children.items, .failures = hsi_first_value_failures},
    {.token = 854, .callback = hsi_course_cb});
// Bar 290 behind mask 291, window at (48,42), turning about (151,145).
SpriteElement hsi_deviation_bar = sprite(
    {.bitmap = 290, .at = {48, 42}, .pivot = {151, 145}, .flags = 0x4083, .gauge = &hsi_gauge,
     .children = hsi_deviation_bar_children.items, .failures = hsi_hide_failures},
    {.x_token = 849, .x_scale = -36.0, .x_callback = hsi_deviation_cb,
     .y_token = 848, .y_scale = 1.0, .y_callback = hsi_source_cb,
     .angle_token = 854, .angle_scale = -1.0, .angle_callback = hsi_deviation_angle_cb});
IconElement hsi_hdg_flag = icon(
    {.bitmap = 360, .at = {157, 28}, .flags = 0x4003, .gauge = &hsi_gauge,
     .children = hsi_hdg_flag_children.items},
    {.token = 282, .count = 1, .callback = hsi_hdg_flag_cb});
SliderElement hsi_glideslope_pointer = slider(
    {.bitmap = 310, .at = {260, 138}, .flags = 0x4083, .gauge = &hsi_gauge,
     .children = hsi_glideslope_pointer_children.items, .failures = hsi_first_picture_failures},
    {.x_token = 852, .x_scale = 0.0, .y_token = 850, .y_scale = 40.0,
     .y_callback = hsi_glideslope_cb});
IconElement hsi_vert_flag = icon(
    {.bitmap = 300, .at = {244, 114}, .flags = 0x4003, .gauge = &hsi_gauge,
     .children = hsi_vert_flag_children.items},
    {.token = 852, .count = 1, .callback = hsi_vert_flag_cb});
StaticElement hsi_bezel = static_image(
    {.bitmap = 340, .at = {0, 0}, .flags = 0x3, .gauge = &hsi_gauge,
     .children = hsi_bezel_children.items});
NeedleElement hsi_course_knob = needle(
    {.bitmap = 350, .at = {43, 266}, .pivot = {24, 24}, .flags = 0x83, .gauge = &hsi_gauge,
     .children = hsi_course_knob_children.items},
    {.token = 45, .table = hsi_course_knob_table});
NeedleElement hsi_heading_knob = needle(
    {.bitmap = 330, .at = {259, 266}, .pivot = {24, 24}, .flags = 0x83, .special = 0x2,
     .gauge = &hsi_gauge},
    {.token = 855, .table = hsi_heading_knob_table});

// Each knob: a decreasing left half and an increasing right half, repeating while held.
auto hsi_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab36),                                               // 0
    parent_area({235, 242, 48, 48}, 0xab33),                                         // 1 heading
    child_event({0, 0, 24, 48}, CURSOR_DOWN, MOUSE_CLICK | MOUSE_REPEAT, 0x10158),   // 2
    child_event({24, 0, 24, 48}, CURSOR_UP, MOUSE_CLICK | MOUSE_REPEAT, 0x10157),    // 3
    end_parent(),                                                                    // 4
    parent_area({19, 242, 48, 48}, 0xab38),                                          // 5 course
    child_event({0, 0, 24, 48}, CURSOR_DOWN, MOUSE_CLICK | MOUSE_REPEAT, 0x1007e),   // 6
    child_event({24, 0, 24, 48}, CURSOR_UP, MOUSE_CLICK | MOUSE_REPEAT, 0x1007f),    // 7
    end_parent(),                                                                    // 8
    end_parent(),                                                                    // 9
    end_list(),                                                                      // 10
});

GaugeHeader hsi_gauge = gauge_header({
    .name = "HSI",
    .width_mm = 100,
    .elements = hsi_elements.items,
    .mouse = hsi_mouse.rows,
    .callback = hsi_gauge_cb,
});

// ------------------------------------------------------------------------------------------------
// Callbacks
// ------------------------------------------------------------------------------------------------

namespace {

double needle_value(GaugeElement* element) {
  return reinterpret_cast<const NeedleElement*>(element)->var.value.real;
}

}  // namespace

// Refreshes the flags' shared variables once per update, in the order 279, 285, 288, 755.
void GAUGE_CALL hsi_gauge_cb(GaugeHeader*, uint32_t code, uintptr_t) {
  if (code != NOTIFY_UPDATE) return;
  host_read_var(&hsi_supply_lost);
  host_read_var(&hsi_radio_failed);
  host_read_var(&hsi_heading_failed);
  host_read_var(&hsi_supply_volts);
}

// The card turns against the heading.
double GAUGE_CALL hsi_card_cb(GaugeElement* element) {
  hsi_heading = needle_value(element);
  return -hsi_heading;
}

double GAUGE_CALL hsi_marker_cb(GaugeElement* element) { return needle_value(element) - hsi_heading; }

double GAUGE_CALL hsi_course_cb(GaugeElement* element) {
  hsi_course_offset = needle_value(element) - hsi_heading;
  return hsi_course_offset;
}

// The bar turns with the course arrow (its angle scale −1 undoes the sprite's opposite sense).
double GAUGE_CALL hsi_deviation_angle_cb(GaugeElement*) { return hsi_course_offset; }

double GAUGE_CALL hsi_deviation_cb(GaugeElement* element) {
  return reinterpret_cast<const SpriteElement*>(element)->var_x.value.real;
}

// Keeps the navigation source for the flags; the bar never moves vertically.
double GAUGE_CALL hsi_source_cb(GaugeElement* element) {
  hsi_gps_selected = truncate_i32(reinterpret_cast<const SpriteElement*>(element)->var_y.value.real);
  return 0.0;
}

// Along the course arrow for TO (+1.0), reversed for FROM (−1.0), across it otherwise.
double GAUGE_CALL hsi_to_from_cb(GaugeElement* element) {
  const double sense = needle_value(element);
  const double t = hsi_course_offset + 90.0;
  if (sense == -1.0) return t + 90.0;
  if (sense == 1.0) return t - 90.0;
  return t;
}

// Parked 56 pixels up while the glideslope is not valid, else the deviation.
double GAUGE_CALL hsi_glideslope_cb(GaugeElement* element) {
  if (hsi_glideslope_valid == 0) return HSI_GLIDESLOPE_PARKED;
  return reinterpret_cast<const SliderElement*>(element)->var_y.value.real;
}

// Hidden (−1) with lateral guidance valid and, on the radio, the radio usable and 20 V or more.
double GAUGE_CALL hsi_nav_flag_cb(GaugeElement* element) {
  int32_t valid = truncate_i32(reinterpret_cast<const IconElement*>(element)->var.value.real);
  if (hsi_supply_lost.value.integer != 0) valid = 0;
  if (hsi_gps_selected == 0) {
    if (hsi_radio_failed.value.integer != 0) valid = 0;
    if (hsi_supply_volts.value.real < HSI_MIN_SUPPLY_VOLTS) valid = 0;
  }
  return valid != 0 ? -1.0 : 0.0;
}

// Sets the glideslope pointer's validity, then shows (0) the flag for a radio, supply or
// voltage fault. The validity is kept before the fault tests: a fault shows the flag while the
// pointer still follows the deviation. With the GPS selected the pointer stays parked.
double GAUGE_CALL hsi_vert_flag_cb(GaugeElement* element) {
  const double x = reinterpret_cast<const IconElement*>(element)->var.value.real;
  hsi_glideslope_valid = 0;
  if (hsi_gps_selected != 0) return -x;
  hsi_glideslope_valid = truncate_i32(x);
  if (hsi_radio_failed.value.integer != 0) return 0.0;
  if (hsi_supply_lost.value.integer != 0) return 0.0;
  if (hsi_supply_volts.value.real < HSI_MIN_SUPPLY_VOLTS) return 0.0;
  return -x;
}

// Shown (0) with the heading system unusable or no supply; otherwise 282 − 1 (hidden while
// the heading reference is good).
double GAUGE_CALL hsi_hdg_flag_cb(GaugeElement* element) {
  if (hsi_heading_failed.value.integer != 0) return 0.0;
  if (hsi_supply_lost.value.integer != 0) return 0.0;
  const int32_t reference_failed = reinterpret_cast<const IconElement*>(element)->var.value.integer;
  return static_cast<double>(static_cast<int64_t>(reference_failed) - 1);
}
