// autopilot_lights.cpp — "Autopilot_Lights", the autopilot annunciator strip; its gauge
// callback carries the autopilot update.
//
// Fourteen legend lamps in two rows of seven: HDG, ALT, IAS, REV, S/R, PTC CPL, ROL CPL on top,
// V/L, APP ARM, GS, GS EXT, SBY, A/P ENG, Y/D ENG below. Twelve are driven; GS EXT and SBY
// have no lamp of their own here and never light.
//
// Inputs: the mode variables 103 to 115, the inhibit variables 274 (IAS), 275 (ALT), 279
// (A/P ENG, Y/D ENG), 282 (HDG), 285 (REV, V/L, APP ARM, GS) and 287 (S/R), and the standby
// sequence, during which every lamp lights.
// Two rules:
//   A  a mode lamp: lit while its mode is on and its inhibit variable reads exactly 0.0;
//   B  PTC CPL and ROL CPL: lit while A/P and Y/D are both engaged, else from their own pair of
//      modes (PITCH COUPLE or ALT; HDG or ROLL COUPLE), with no inhibit variable.
// The gauge callback is autopilot_lights_cb: the manual channels, the flight-director coupling
// and the monitor run on each update of each installed instance of this gauge, and only then.
// Failure 20 (action 3) is bound to every lamp.
#include "frame/elements.h"
#include "instr/autopilot.h"
#include "instr/gauges.h"

extern StaticElement ap_lights_face;
extern IconElement ap_lamp_yd_eng;
extern IconElement ap_lamp_ap_eng;
extern IconElement ap_lamp_gs;
extern IconElement ap_lamp_app_arm;
extern IconElement ap_lamp_vl;
extern IconElement ap_lamp_rol_cpl;
extern IconElement ap_lamp_ptc_cpl;
extern IconElement ap_lamp_sr;
extern IconElement ap_lamp_rev;
extern IconElement ap_lamp_ias;
extern IconElement ap_lamp_alt;
extern IconElement ap_lamp_hdg;

template <uint32_t MODE, uint32_t INHIBIT>
double GAUGE_CALL ap_lamp_rule_a_cb(GaugeElement* element);
template <uint32_t FIRST, uint32_t SECOND>
double GAUGE_CALL ap_lamp_rule_b_cb(GaugeElement* element);

FailureBinding ap_lamp_failures[] = {{20, 3}, {0, 0}};

auto ap_lights_elements = children(ap_lights_face);
auto ap_lights_face_children = children(ap_lamp_yd_eng);
auto ap_lamp_yd_eng_children = children(ap_lamp_ap_eng);
auto ap_lamp_ap_eng_children = children(ap_lamp_gs);
auto ap_lamp_gs_children = children(ap_lamp_app_arm);
auto ap_lamp_app_arm_children = children(ap_lamp_vl);
auto ap_lamp_vl_children = children(ap_lamp_rol_cpl);
auto ap_lamp_rol_cpl_children = children(ap_lamp_ptc_cpl);
auto ap_lamp_ptc_cpl_children = children(ap_lamp_sr);
auto ap_lamp_sr_children = children(ap_lamp_rev);
auto ap_lamp_rev_children = children(ap_lamp_ias);
auto ap_lamp_ias_children = children(ap_lamp_alt);
auto ap_lamp_alt_children = children(ap_lamp_hdg);

// Every lamp: one lit 39 x 39 picture over its unlit legend on the face.
constexpr uint32_t LAMP_FLAGS = 0x7;

StaticElement ap_lights_face = static_image(
    {.bitmap = 2280, .at = {0, 0}, .flags = 0x3, .gauge = &autopilot_lights_gauge,
     .children = ap_lights_face_children.items});

// Bottom row, right to left.
IconElement ap_lamp_yd_eng = icon(
    {.bitmap = 2420, .at = {312, 55}, .flags = LAMP_FLAGS, .gauge = &autopilot_lights_gauge,
     .children = ap_lamp_yd_eng_children.items, .failures = ap_lamp_failures},
    {.callback = ap_lamp_rule_a_cb<VAR_YD_ENGAGED, VAR_INHIBIT_ENGAGE>});
IconElement ap_lamp_ap_eng = icon(
    {.bitmap = 2410, .at = {267, 55}, .flags = LAMP_FLAGS, .gauge = &autopilot_lights_gauge,
     .children = ap_lamp_ap_eng_children.items, .failures = ap_lamp_failures},
    {.callback = ap_lamp_rule_a_cb<VAR_AP_ENGAGED, VAR_INHIBIT_ENGAGE>});
IconElement ap_lamp_gs = icon(
    {.bitmap = 2380, .at = {132, 55}, .flags = LAMP_FLAGS, .gauge = &autopilot_lights_gauge,
     .children = ap_lamp_gs_children.items, .failures = ap_lamp_failures},
    {.callback = ap_lamp_rule_a_cb<VAR_GS_MODE, VAR_INHIBIT_NAV>});
IconElement ap_lamp_app_arm = icon(
    {.bitmap = 2370, .at = {87, 55}, .flags = LAMP_FLAGS, .gauge = &autopilot_lights_gauge,
     .children = ap_lamp_app_arm_children.items, .failures = ap_lamp_failures},
    {.callback = ap_lamp_rule_a_cb<VAR_APP_ARM, VAR_INHIBIT_NAV>});
IconElement ap_lamp_vl = icon(
    {.bitmap = 2360, .at = {42, 55}, .flags = LAMP_FLAGS, .gauge = &autopilot_lights_gauge,
     .children = ap_lamp_vl_children.items, .failures = ap_lamp_failures},
    {.callback = ap_lamp_rule_a_cb<VAR_VL_MODE, VAR_INHIBIT_NAV>});

// Top row, right to left.
IconElement ap_lamp_rol_cpl = icon(
    {.bitmap = 2350, .at = {312, 10}, .flags = LAMP_FLAGS, .gauge = &autopilot_lights_gauge,
     .children = ap_lamp_rol_cpl_children.items, .failures = ap_lamp_failures},
    {.callback = ap_lamp_rule_b_cb<VAR_HDG_MODE, VAR_ROLL_COUPLE>});
IconElement ap_lamp_ptc_cpl = icon(
    {.bitmap = 2340, .at = {267, 10}, .flags = LAMP_FLAGS, .gauge = &autopilot_lights_gauge,
     .children = ap_lamp_ptc_cpl_children.items, .failures = ap_lamp_failures},
    {.callback = ap_lamp_rule_b_cb<VAR_PITCH_COUPLE, VAR_ALT_MODE>});
IconElement ap_lamp_sr = icon(
    {.bitmap = 2330, .at = {222, 10}, .flags = LAMP_FLAGS, .gauge = &autopilot_lights_gauge,
     .children = ap_lamp_sr_children.items, .failures = ap_lamp_failures},
    {.callback = ap_lamp_rule_a_cb<VAR_ROLL_COUPLE, VAR_INHIBIT_SR>});
IconElement ap_lamp_rev = icon(
    {.bitmap = 2320, .at = {177, 10}, .flags = LAMP_FLAGS, .gauge = &autopilot_lights_gauge,
     .children = ap_lamp_rev_children.items, .failures = ap_lamp_failures},
    {.callback = ap_lamp_rule_a_cb<VAR_REV_MODE, VAR_INHIBIT_NAV>});
IconElement ap_lamp_ias = icon(
    {.bitmap = 2310, .at = {132, 10}, .flags = LAMP_FLAGS, .gauge = &autopilot_lights_gauge,
     .children = ap_lamp_ias_children.items, .failures = ap_lamp_failures},
    {.callback = ap_lamp_rule_a_cb<VAR_IAS_MODE, VAR_INHIBIT_IAS>});
IconElement ap_lamp_alt = icon(
    {.bitmap = 2300, .at = {87, 10}, .flags = LAMP_FLAGS, .gauge = &autopilot_lights_gauge,
     .children = ap_lamp_alt_children.items, .failures = ap_lamp_failures},
    {.callback = ap_lamp_rule_a_cb<VAR_ALT_MODE, VAR_INHIBIT_ALT>});
IconElement ap_lamp_hdg = icon(
    {.bitmap = 2290, .at = {42, 10}, .flags = LAMP_FLAGS, .gauge = &autopilot_lights_gauge,
     .failures = ap_lamp_failures},
    {.callback = ap_lamp_rule_a_cb<VAR_HDG_MODE, VAR_INHIBIT_HDG>});

auto ap_lights_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab3b),
    end_parent(),
    end_list(),
});

GaugeHeader autopilot_lights_gauge = gauge_header({
    .name = "Autopilot_Lights",
    .width_mm = 200,
    .elements = ap_lights_elements.items,
    .mouse = ap_lights_mouse.rows,
    .callback = autopilot_lights_cb,
});

// ------------------------------------------------------------------------------------------------
// Callbacks
// ------------------------------------------------------------------------------------------------

// Rule A: the mode, then its inhibit variable, each read into a record of its own.
template <uint32_t MODE, uint32_t INHIBIT>
double GAUGE_CALL ap_lamp_rule_a_cb(GaugeElement*) {
  const SimVar mode = ap_read(MODE);
  const SimVar inhibit = ap_read(INHIBIT);
  if (ap_is_on(mode) && ap_is_zero(inhibit)) return AP_LIT;
  if (sby_active != 0) return AP_LIT;
  return AP_DARK;
}

// Rule B: A/P (103) and Y/D (114), then the lamp's two modes.
template <uint32_t FIRST, uint32_t SECOND>
double GAUGE_CALL ap_lamp_rule_b_cb(GaugeElement*) {
  const SimVar ap = ap_read(VAR_AP_ENGAGED);
  const SimVar yd = ap_read(VAR_YD_ENGAGED);
  const SimVar first = ap_read(FIRST);
  const SimVar second = ap_read(SECOND);
  if (ap_is_on(ap) && ap_is_on(yd)) return AP_LIT;
  if (sby_active != 0) return AP_LIT;
  if (ap_is_on(first)) return AP_LIT;
  if (ap_is_on(second)) return AP_LIT;
  return AP_DARK;
}
