// rmi.cpp — "RMI", the radio magnetic indicator.
//
// Inputs: variable 84, heading in degrees; 550 and 59, the bearings of VOR 1 and VOR 2
// relative to the nose; 46 and 55, their receivers' status (integer; bit 0x80 set: no usable
// bearing); 39, the ADF bearing relative to the nose.
// Output: a compass card turned against the heading and two bearing pointers over it, the
// single-line pointer on VOR 1 or the ADF and the double-line pointer on VOR 2 or the ADF, each
// switched by its own knob at the bottom of the bezel (left: single-line, right: double-line).
// A VOR without a usable bearing parks its pointer a quarter turn from the top.
//
// A pointer switches source by writing the source's token into its own element's variable at
// every call; the host reads the variable by the new token at its next refresh, so after a
// knob click the pointer shows its old source for the rest of that update and the new one from
// the next. The knob positions persist while the module is loaded.
#include <cstdint>

#include "frame/elements.h"
#include "frame/host_services.h"
#include "instr/gauges.h"

extern StaticElement rmi_frame;
extern NeedleElement rmi_card;
extern NeedleElement rmi_double_pointer;
extern NeedleElement rmi_single_pointer;
extern StaticElement rmi_bezel;
extern IconElement rmi_left_knob;
extern IconElement rmi_right_knob;

double GAUGE_CALL rmi_card_cb(GaugeElement* element);
double GAUGE_CALL rmi_single_pointer_cb(GaugeElement* element);
double GAUGE_CALL rmi_double_pointer_cb(GaugeElement* element);
double GAUGE_CALL rmi_left_knob_cb(GaugeElement* element);
double GAUGE_CALL rmi_right_knob_cb(GaugeElement* element);
int32_t GAUGE_CALL rmi_left_knob_click_cb(MousePoint* point, uint32_t flags);
int32_t GAUGE_CALL rmi_right_knob_click_cb(MousePoint* point, uint32_t flags);

constexpr uint32_t VAR_VOR1_BEARING_DEG = 550;
constexpr uint32_t VAR_VOR1_STATUS = 46;
constexpr uint32_t VAR_VOR2_BEARING_DEG = 59;
constexpr uint32_t VAR_VOR2_STATUS = 55;
constexpr uint32_t VAR_ADF_BEARING_DEG = 39;

constexpr int32_t VOR_NO_BEARING = 0x80;   // status bit
constexpr double POINTER_PARKED_DEG = 90.0;

// 0 = on its VOR, 1 = on the ADF; 0 at load.
int32_t rmi_single_on_adf = 0;
int32_t rmi_double_on_adf = 0;

// One turn per 360°, 0 at the top of the dial; both pointers share it.
CalibrationTable<2> rmi_bearing_table = calibration({
    // x,  y,   value (deg)
    {150, 50, 0.0},
    {150, 250, 180.0},
});

FailureBinding rmi_failures[] = {{20, 1}, {0, 0}};

auto rmi_elements = children(rmi_frame);
auto rmi_frame_children = children(rmi_card);
auto rmi_card_children = children(rmi_double_pointer);
auto rmi_double_pointer_children = children(rmi_single_pointer);
auto rmi_single_pointer_children = children(rmi_bezel);
auto rmi_bezel_children = children(rmi_left_knob);
auto rmi_left_knob_children = children(rmi_right_knob);

StaticElement rmi_frame = static_image(
    {.bitmap = 1100, .at = {0, 0}, .flags = 0x4003, .gauge = &rmi_gauge,
     .children = rmi_frame_children.items});
NeedleElement rmi_card = needle(
    {.bitmap = 1110, .at = {150, 150}, .pivot = {115, 115}, .flags = 0x4083, .gauge = &rmi_gauge,
     .children = rmi_card_children.items, .failures = rmi_failures},
    {.token = 84, .callback = rmi_card_cb});
NeedleElement rmi_double_pointer = needle(
    {.bitmap = 1140, .at = {150, 150}, .pivot = {85, 14}, .flags = 0x4083, .gauge = &rmi_gauge,
     .children = rmi_double_pointer_children.items, .failures = rmi_failures},
    {.token = VAR_VOR2_BEARING_DEG, .table = rmi_bearing_table,
     .callback = rmi_double_pointer_cb});
NeedleElement rmi_single_pointer = needle(
    {.bitmap = 1150, .at = {150, 150}, .pivot = {87, 9}, .flags = 0x4083, .gauge = &rmi_gauge,
     .children = rmi_single_pointer_children.items, .failures = rmi_failures},
    {.token = VAR_VOR1_BEARING_DEG, .table = rmi_bearing_table,
     .callback = rmi_single_pointer_cb});
StaticElement rmi_bezel = static_image(
    {.bitmap = 1160, .at = {0, 0}, .flags = 0x3, .gauge = &rmi_gauge,
     .children = rmi_bezel_children.items});
// Arrows 1130 (up-left to VOR 1) and 1131 (down-right to ADF).
IconElement rmi_left_knob = icon(
    {.bitmap = 1130, .at = {35, 206}, .flags = 0x3, .gauge = &rmi_gauge,
     .children = rmi_left_knob_children.items},
    {.count = 2, .callback = rmi_left_knob_cb});
// Arrows 1120 (up-right to VOR 2) and 1121 (down-left to ADF).
IconElement rmi_right_knob = icon(
    {.bitmap = 1120, .at = {206, 206}, .flags = 0x3, .gauge = &rmi_gauge},
    {.count = 2, .callback = rmi_right_knob_cb});

auto rmi_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab5a),
    child_area({35, 206, 59, 59}, CURSOR_PUSH, MOUSE_CLICK, rmi_left_knob_click_cb),
    child_area({206, 206, 59, 59}, CURSOR_PUSH, MOUSE_CLICK, rmi_right_knob_click_cb),
    end_parent(),
    end_list(),
});

GaugeHeader rmi_gauge = gauge_header({
    .name = "RMI",
    .width_mm = 100,
    .elements = rmi_elements.items,
    .mouse = rmi_mouse.rows,
});

// ------------------------------------------------------------------------------------------------
// Callbacks
// ------------------------------------------------------------------------------------------------

namespace {

// One bearing pointer: re-points its own variable at the ADF or its VOR and shows what the
// variable holds now, or parks at 90° for a VOR without a usable bearing.
double bearing_pointer(GaugeElement* element, int32_t on_adf, uint32_t vor_token, SimVar& status) {
  auto* pointer = reinterpret_cast<NeedleElement*>(element);
  if (on_adf != 0) {
    pointer->var.token = VAR_ADF_BEARING_DEG;
    return pointer->var.value.real;
  }
  pointer->var.token = vor_token;
  host_read_var(&status);
  if ((status.value.integer & VOR_NO_BEARING) != 0) return POINTER_PARKED_DEG;
  return pointer->var.value.real;
}

}  // namespace

double GAUGE_CALL rmi_card_cb(GaugeElement* element) {
  return reinterpret_cast<const NeedleElement*>(element)->var.value.real * -1.0;
}

double GAUGE_CALL rmi_single_pointer_cb(GaugeElement* element) {
  static SimVar status = sim_var(VAR_VOR1_STATUS);
  return bearing_pointer(element, rmi_single_on_adf, VAR_VOR1_BEARING_DEG, status);
}

double GAUGE_CALL rmi_double_pointer_cb(GaugeElement* element) {
  static SimVar status = sim_var(VAR_VOR2_STATUS);
  return bearing_pointer(element, rmi_double_on_adf, VAR_VOR2_BEARING_DEG, status);
}

// Picture 0 on the VOR, 1 on the ADF.
double GAUGE_CALL rmi_left_knob_cb(GaugeElement*) { return rmi_single_on_adf; }
double GAUGE_CALL rmi_right_knob_cb(GaugeElement*) { return rmi_double_on_adf; }

int32_t GAUGE_CALL rmi_left_knob_click_cb(MousePoint*, uint32_t) {
  rmi_single_on_adf = rmi_single_on_adf == 0 ? 1 : 0;
  return 0;
}

int32_t GAUGE_CALL rmi_right_knob_click_cb(MousePoint*, uint32_t) {
  rmi_double_on_adf = rmi_double_on_adf == 0 ? 1 : 0;
  return 0;
}
